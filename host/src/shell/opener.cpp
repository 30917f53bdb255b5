#include "shell/opener.hpp"

#include <gio/gio.h>

#include "shell/graphics_environment.hpp"

namespace tolvane::shell {

bool is_openable_url(const std::string& url) {
  g_autofree gchar* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return false;
  g_autofree gchar* lower = g_ascii_strdown(scheme, -1);
  return g_str_equal(lower, "http") || g_str_equal(lower, "https") || g_str_equal(lower, "mailto") ||
         g_str_equal(lower, "tel");
}

void open_url(GtkWindow* parent, const std::string& url, bridge::Reply reply) {
  if (!is_openable_url(url))
    return reply(fail("refused to open " + url + ": only http, https, mailto and tel links can be opened"));
  // What gtk_show_uri_on_window does, with the environment we were started in.
  GdkDisplay* display = parent ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
  g_autoptr(GdkAppLaunchContext) context = display ? gdk_display_get_app_launch_context(display) : nullptr;
  if (context) {
    gdk_app_launch_context_set_timestamp(context, GDK_CURRENT_TIME);
    restore_launch_environment(G_APP_LAUNCH_CONTEXT(context));
  }
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error))
    return reply(fail(std::string("could not open ") + url + ": " + (error ? error->message : "unknown error")));
  reply(bridge::Json(nullptr));
}

void reveal_item(const std::string& path, bridge::Reply reply) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree gchar* uri = g_file_get_uri(file);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return reply(fail(std::string("could not reveal ") + path + ": " + error->message));
  const gchar* uris[] = {uri, nullptr};
  g_autoptr(GVariant) result = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
  if (!result) return reply(fail(std::string("could not reveal ") + path + ": " + error->message));
  reply(bridge::Json(nullptr));
}

}  // namespace tolvane::shell
