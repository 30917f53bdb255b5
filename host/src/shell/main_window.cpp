#include "shell/main_window.hpp"

#include <string>
#include <utility>

#include "bundle/bundle.hpp"
#include "shell/dialogs.hpp"
#include "shell/identity.hpp"
#include "shell/menu_bar.hpp"
#include "shell/window_sync.hpp"

namespace tolvane::shell {
namespace {

// The first-paint colour of the page's default (dark) theme.
constexpr const char* kNightBackground = "#15171c";

std::string css_color(const GdkRGBA& c) {
  g_autofree gchar* text = gdk_rgba_to_string(&c);
  return text;
}

// Perceived lightness decides whether the menu bar needs light text.
bool is_dark(const GdkRGBA& c) { return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue < 0.5; }

// The application mark travels inside the page bundle, so the window has its
// icon even when the program is run from the build folder.
void set_window_icon(GtkWindow* window) {
  gtk_window_set_icon_name(window, Identity::kIdentifier);
  auto png = bundle::read_file("/tolvane.png");
  if (!png) return;
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, icon);
  }
}

std::vector<std::string> local_paths(char** uris) {
  std::vector<std::string> paths;
  for (char** u = uris; u && *u; ++u) {
    g_autofree gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
    if (!path) continue;
    g_autofree gchar* text = g_filename_display_name(path);
    paths.emplace_back(text);
  }
  return paths;
}

bool offers_target(GdkDragContext* context, GdkAtom target) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == target) return true;
  return false;
}

}  // namespace

MainWindow::MainWindow(GtkApplication* app, WebKitWebView* view, GtkWidget* menubar, WindowOwner& owner)
    : owner_(owner), view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  GtkWidget* window = gtk_application_window_new(app);
  if (!window) return;
  window_.reset(GTK_WIDGET(g_object_ref(window)));
  alive_ = true;
  gtk_window_set_title(GTK_WINDOW(window), Identity::kProductName);
  restore_window_state(GTK_WINDOW(window));
  GdkGeometry hints{};
  hints.min_width = 480;
  hints.min_height = 360;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_window_icon(GTK_WINDOW(window));

  css_.reset(gtk_css_provider_new());
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css_.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The window and its web view paint the dark first colour until the page
  // has drawn: no white flash on opening or resizing.
  GdkRGBA night;
  gdk_rgba_parse(&night, kNightBackground);
  set_background(night);
  webkit_web_view_set_background_color(view, &night);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), menubar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  install_menu_accelerators(GTK_WINDOW(window), menubar);

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data), this);
  // The page's alert and confirm as native boxes over this window; the
  // handler goes with the window.
  g_signal_connect_object(view, "script-dialog", G_CALLBACK(on_script_dialog), window, GConnectFlags(0));
  mirror_page_title(GTK_WINDOW(window), view);
}

MainWindow::~MainWindow() {
  for (gpointer object : {static_cast<gpointer>(window_.get()), static_cast<gpointer>(view_.get())})
    if (object) g_signal_handlers_disconnect_by_data(object, this);
  if (css_ && gdk_screen_get_default())
    gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_.get()));
}

Status MainWindow::present() {
  GtkWindow* w = window();
  if (!w) return fail("the main window is gone");
  gtk_widget_show(GTK_WIDGET(w));
  gtk_window_present(w);
  gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
  return Done{};
}

void MainWindow::set_background(const GdkRGBA& color) {
  if (!css_) return;
  const std::string c = css_color(color);
  const char* fg = is_dark(color) ? "#d9dce3" : "#2a2722";
  g_autofree gchar* css = g_strdup_printf(
      "window.background, window.background > box { background-color: %s; }\n"
      "menubar { background-color: %s; color: %s; border: none; box-shadow: none; }\n"
      "menubar > menuitem { color: %s; }\n",
      c.c_str(), c.c_str(), fg, fg);
  gtk_css_provider_load_from_data(css_.get(), css, -1, nullptr);
}

void MainWindow::follow_page(const GdkRGBA& color) {
  std::string css = css_color(color);
  if (css == followed_) return;
  followed_ = std::move(css);
  set_background(color);
  follow_page_darkness(is_dark(color));
}

void MainWindow::follow_first_colour() {
  GdkRGBA night;
  gdk_rgba_parse(&night, kNightBackground);
  follow_page(night);
}

void MainWindow::destroy() {
  if (GtkWindow* w = window()) gtk_widget_destroy(GTK_WIDGET(w));  // on_destroyed marks it gone
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<MainWindow*>(data)->owner_.window_close_requested();
  return TRUE;  // the window never closes itself
}

void MainWindow::on_destroyed(GtkWidget*, gpointer data) { static_cast<MainWindow*>(data)->alive_ = false; }

// WebKit asks for a drag's data already when it first passes over the view,
// so data arriving is no sign of a drop: files open on GTK's drop only. A
// drop of files is also kept from the page, whose editor would otherwise
// insert their URIs as text; other drags (text from another program) go to
// the page as they are.
gboolean MainWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  if (!offers_target(context, uri_list)) return FALSE;
  self->file_drop_.reset(GDK_DRAG_CONTEXT(g_object_ref(context)));
  gtk_drag_get_data(widget, context, uri_list, time);
  return TRUE;
}

void MainWindow::on_drag_data(GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* data, guint,
                              guint time, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  if (context != self->file_drop_.get()) return;  // WebKit looking at a drag that passes over
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  self->file_drop_.reset();
  g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
  const std::vector<std::string> paths = local_paths(uris);
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (!paths.empty()) self->owner_.files_dropped(paths);
}

}  // namespace tolvane::shell
