#include "shell/menu_bar.hpp"

#include "shell/application.hpp"

namespace tolvane::shell {

GtkWidget* build_menu_bar(Application&) { return gtk_menu_bar_new(); }

void install_menu_accelerators(GtkWindow*, GtkWidget*) {}

}  // namespace tolvane::shell
