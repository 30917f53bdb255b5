#pragma once
// Hands links and files to the desktop: URLs to their default handler,
// files to the file manager.
#include <gtk/gtk.h>

#include <string>

#include "bridge/dispatcher.hpp"

namespace tolvane::shell {

// Opens a link as bridge/link_handoff allows (http, https, mailto and tel;
// mail links trimmed to their plain fields); anything else is refused with a
// text saying so.
void open_url(GtkWindow* parent, const std::string& url, bridge::Reply reply);
void reveal_item(const std::string& path, bridge::Reply reply);

}  // namespace tolvane::shell
