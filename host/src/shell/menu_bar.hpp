#pragma once
#include <gtk/gtk.h>

namespace tolvane::shell {

class Application;

// The in-window menu bar; chosen items become host events for the page.
GtkWidget* build_menu_bar(Application& app);
void install_menu_accelerators(GtkWindow* window, GtkWidget* menubar);

}  // namespace tolvane::shell
