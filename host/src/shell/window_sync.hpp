#pragma once
// The window follows the page and the user: its title mirrors the page's,
// GTK's menus and dialogs take the page's light or dark look, and its size
// and state are remembered between runs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tolvane::shell {

// Mirrors the page's document title onto the window ("Tolvane" while the page
// has none).
void mirror_page_title(GtkWindow* window, WebKitWebView* view);

// Menus and dialogs in the GTK theme's dark variant while the page is dark,
// in its light one while the page is light.
void follow_page_darkness(bool dark);

// Before the window is shown: the size and state of the last run, where they
// still fit the screen. From then on every change is written back, a moment
// after it settles and when the window goes.
void restore_window_state(GtkWindow* window);

}  // namespace tolvane::shell
