#pragma once
#include <gtk/gtk.h>

#include "bridge/dispatcher.hpp"

namespace tolvane::shell {

class Application;

// The in-window menu bar; chosen items become host events for the page.
GtkWidget* build_menu_bar(Application& app);
void install_menu_accelerators(GtkWindow* window, GtkWidget* menubar);

// Sets the check items to the states the page reports ({id: bool}); items
// it does not name keep theirs.
void set_menu_checks(GtkWidget* menubar, const bridge::Json& checks);
// What the check items show now, by id.
bridge::Json menu_checks(GtkWidget* menubar);
// The menus as shown: [{"label": "_File", "items": ["_New", ...]}, ...],
// separators left out.
bridge::Json menu_labels(GtkWidget* menubar);

}  // namespace tolvane::shell
