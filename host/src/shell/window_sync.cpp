#include "shell/window_sync.hpp"

#include <string>

#include "shell/identity.hpp"
#include "shell/scheme.hpp"
#include "store/window_state.hpp"

namespace tolvane::shell {
namespace {

void on_title(WebKitWebView* view, GParamSpec*, gpointer window) {
  // Only our own page names the window.
  const char* title = is_page_uri(webkit_web_view_get_uri(view)) ? webkit_web_view_get_title(view) : nullptr;
  gtk_window_set_title(GTK_WINDOW(window), title && *title ? title : Identity::kProductName);
}

struct WindowMemory {
  std::string folder;
  store::WindowState state;
  store::WindowState written;
  guint timer = 0;
};

void write_now(WindowMemory& memory) {
  if (memory.timer) {
    g_source_remove(memory.timer);
    memory.timer = 0;
  }
  if (memory.state == memory.written) return;
  // A state that cannot be written is simply not remembered.
  if (store::write_window_state(memory.folder, memory.state)) memory.written = memory.state;
}

void schedule_write(WindowMemory& memory) {
  if (memory.timer) g_source_remove(memory.timer);
  // A drag resizes many times a second; write once it has settled.
  memory.timer = g_timeout_add(
      500,
      [](gpointer data) {
        auto* m = static_cast<WindowMemory*>(data);
        m->timer = 0;
        write_now(*m);
        return G_SOURCE_REMOVE;
      },
      &memory);
}

void on_size(GtkWidget* widget, GdkRectangle*, gpointer data) {
  auto* memory = static_cast<WindowMemory*>(data);
  // The size to come back to is the one of the plain window.
  if (memory->state.maximized || memory->state.fullscreen) return;
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  if (width != memory->state.width || height != memory->state.height) {
    memory->state.width = width;
    memory->state.height = height;
    schedule_write(*memory);
  }
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* memory = static_cast<WindowMemory*>(data);
  const bool maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  const bool fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  if (maximized != memory->state.maximized || fullscreen != memory->state.fullscreen) {
    memory->state.maximized = maximized;
    memory->state.fullscreen = fullscreen;
    schedule_write(*memory);
  }
  return GDK_EVENT_PROPAGATE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* memory = static_cast<WindowMemory*>(data);
  write_now(*memory);
  delete memory;
}

GdkRectangle work_area(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, store::WindowState::kDefaultWidth, store::WindowState::kDefaultHeight};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

}  // namespace

void mirror_page_title(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect_object(view, "notify::title", G_CALLBACK(on_title), window, GConnectFlags(0));
}

void follow_page_darkness(bool dark) {
  // Not through gtk-application-prefer-dark-theme: WebKit reads that setting
  // as the system's colour scheme, so a page that chose its dark theme would
  // then see a dark system and could never follow a light one again. The
  // theme's other variant is laid over the theme instead, for GTK's widgets
  // only (the theme itself sits at the settings' priority).
  static GtkCssProvider* variant = nullptr;
  static int shown = -1;  // the look last asked for, -1 before the first
  if (shown == static_cast<int>(dark)) return;
  shown = dark;
  GdkScreen* screen = gdk_screen_get_default();
  GtkSettings* settings = gtk_settings_get_default();
  if (!screen || !settings) return;
  if (variant) {
    gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(variant));
    variant = nullptr;
  }
  gboolean prefers_dark = FALSE;
  g_autofree gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, "gtk-theme-name", &theme, nullptr);
  std::string base = theme && *theme ? theme : "Adwaita";
  const char* env = g_getenv("GTK_THEME");
  bool system_dark = prefers_dark || (env && g_str_has_suffix(env, ":dark"));
  if (base.size() > 5 && base.ends_with("-dark")) {
    base.resize(base.size() - 5);
    system_dark = true;
  }
  if (dark == system_dark) return;
  // Owned by GTK's cache of named themes: never unreferenced here.
  variant = gtk_css_provider_get_named(base.c_str(), dark ? "dark" : nullptr);
  if (variant)
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(variant),
                                              GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 1);
}

void restore_window_state(GtkWindow* window) {
  g_autofree gchar* folder = g_build_filename(g_get_user_state_dir(), Identity::kIdentifier, nullptr);
  auto* memory = new WindowMemory{folder, {}, {}, 0};
  const store::WindowState saved = store::read_window_state(memory->folder);
  const GdkRectangle area = work_area(window);
  memory->state = store::fit_to_screen(saved, area.width, area.height);
  memory->written = saved;

  gtk_window_set_default_size(window, memory->state.width, memory->state.height);
  if (memory->state.maximized) gtk_window_maximize(window);
  if (memory->state.fullscreen) gtk_window_fullscreen(window);

  g_signal_connect_after(window, "size-allocate", G_CALLBACK(on_size), memory);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), memory);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), memory);
}

}  // namespace tolvane::shell
