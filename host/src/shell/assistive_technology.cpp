#include "shell/assistive_technology.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <string_view>

namespace tolvane::shell {
namespace {

// The bus answers at once when it runs; one that hangs must not hold up the window.
constexpr int kTimeoutMs = 500;

bool status_property(GDBusConnection* bus, const char* name) {
  g_autoptr(GError) error = nullptr;
  // No auto-start: a bus nobody started means nobody is listening.
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", "org.a11y.Status", name), G_VARIANT_TYPE("(v)"),
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &error);
  if (!reply) return false;
  g_autoptr(GVariant) value = nullptr;
  g_variant_get(reply, "(v)", &value);
  return g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
}

}  // namespace

bool assistive_technology_active() {
  // Without the bridge the tree is never exported: nothing reads it.
  const char* no_bridge = std::getenv("NO_AT_BRIDGE");
  if (no_bridge && std::string_view(no_bridge) == "1") return false;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return false;
  return status_property(bus, "ScreenReaderEnabled") || status_property(bus, "IsEnabled");
}

}  // namespace tolvane::shell
