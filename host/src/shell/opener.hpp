#pragma once
// Hands links and files to the desktop: URLs to their default handler,
// files to the file manager.
#include <gtk/gtk.h>

#include <string>

#include "bridge/dispatcher.hpp"

namespace tolvane::shell {

// Only http, https, mailto and tel links are opened; anything else (file:,
// javascript:, custom schemes) is refused with a text saying so.
bool is_openable_url(const std::string& url);
void open_url(GtkWindow* parent, const std::string& url, bridge::Reply reply);
void reveal_item(const std::string& path, bridge::Reply reply);

}  // namespace tolvane::shell
