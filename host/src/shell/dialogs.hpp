#pragma once
// Native dialogs for the page: message boxes with custom buttons, ask and
// confirm boxes, and the open/save file choosers.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge/dispatcher.hpp"

namespace tolvane::shell {

void run_dialog(GtkWindow* parent, const std::string& op, const bridge::Json& args, bridge::Reply reply);

// window.alert / window.confirm of the page as native boxes.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer parent_window);

}  // namespace tolvane::shell
