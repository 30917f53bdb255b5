#pragma once
// The main window: the menu bar above the page's view, the background it
// paints before and behind the page (GTK CSS following the page's theme),
// its close button handed to the page, and files dropped onto the view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "common/result.hpp"
#include "shell/gobject_ptr.hpp"

namespace tolvane::shell {

// What the window reports to the application that owns it.
class WindowOwner {
 public:
  // The close button: the page decides, after its documents are closed.
  virtual void window_close_requested() = 0;
  virtual void files_dropped(const std::vector<std::string>& paths) = 0;

 protected:
  ~WindowOwner() = default;
};

class MainWindow {
 public:
  // Builds the window around view with menubar above it, painted in the
  // page's first colour; not yet shown.
  MainWindow(GtkApplication* app, WebKitWebView* view, GtkWidget* menubar, WindowOwner& owner);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Null once the window is destroyed.
  GtkWindow* window() const { return alive_ ? GTK_WINDOW(window_.get()) : nullptr; }

  // Shows the window, raises it and gives the page the keyboard.
  Status present();
  // Paints the window and its menu bar; the menu's text takes the other side.
  void set_background(const GdkRGBA& color);
  // The page's own colour, set on every theme change: the window takes it,
  // and GTK's menus and dialogs take the same light or dark side. The
  // colour the window has already followed changes nothing.
  void follow_page(const GdkRGBA& color);
  // Follows the page's first colour before the page says so; its light or
  // dark side of GTK's theme is a while in the making, best spent while the
  // page's scripts are being set up.
  void follow_first_colour();
  void destroy();

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroyed(GtkWidget* widget, gpointer self);
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, gpointer self);
  static void on_drag_data(GtkWidget* widget, GdkDragContext* context, int x, int y, GtkSelectionData* data, guint info,
                           guint time, gpointer self);

  WindowOwner& owner_;
  GObjectPtr<GtkWidget> window_;  // our own reference; GTK holds the toplevel's
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<GtkCssProvider> css_;
  std::string followed_;  // the colour last followed, as CSS; empty before the first
  bool alive_ = false;
  // A file drop that GTK has delivered and whose data was asked for.
  GObjectPtr<GdkDragContext> file_drop_;
};

}  // namespace tolvane::shell
