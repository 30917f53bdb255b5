/*
 * Each function makes a synchronous desktop call and answers its reply once: JSON null on success,
 * otherwise an error text. Links pass bridge::link_for_handoff before anything is launched; paths
 * go over the session bus as file URIs.
 */
#include "shell/opener.hpp"

#include <gio/gio.h>

#include "bridge/link_handoff.hpp"
#include "shell/graphics_environment.hpp"

namespace tolvane::shell {

void open_url(GtkWindow* parent, const std::string& link, bridge::Reply reply) {
  const Result<std::string> handed = bridge::link_for_handoff(link);
  if (!handed.ok()) return reply(fail(handed.error()));
  // The launch and its error text use the link as the check returned it, which may be shorter than
  // the caller's.
  const std::string& url = handed.value();
  // What gtk_show_uri_on_window does, with the environment we were started in.
  GdkDisplay* display = parent ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
  g_autoptr(GdkAppLaunchContext) context = display ? gdk_display_get_app_launch_context(display) : nullptr;
  if (context) {
    gdk_app_launch_context_set_timestamp(context, GDK_CURRENT_TIME);
    // Must precede the launch: the started program takes its environment from this context.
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
  // ^as reads uris up to its null entry. The call blocks for at most 3000 milliseconds; a timeout
  // returns null with error set.
  g_autoptr(GVariant) result = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
  if (!result) return reply(fail(std::string("could not reveal ") + path + ": " + error->message));
  reply(bridge::Json(nullptr));
}

}  // namespace tolvane::shell
