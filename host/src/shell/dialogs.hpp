#pragma once
// Native dialogs for the page: message boxes with custom buttons, ask and
// confirm boxes, and the open/save file choosers.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge/dispatcher.hpp"

namespace tolvane::shell {

// Puts a box over the main window: on top of it, centred on it, and the
// window brought back first when it was minimized (a question must be seen
// beside what it is about).
void place_over(GtkWindow* box, GtkWindow* parent);

// Answers the chosen button's index (ButtonIndex; null when the box was
// closed) or whether OK was chosen (OkOrCancel).
void show_message_box(GtkWindow* parent, const bridge::MessageBox& box, bridge::Reply reply);
// Answers the chosen path (a list when several may be chosen), or null.
void show_file_chooser(GtkWindow* parent, const bridge::FileChooser& chooser, bridge::Reply reply);

// window.alert / window.confirm of the page as native boxes.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer parent_window);

}  // namespace tolvane::shell
