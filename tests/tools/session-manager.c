/* A stand-in for the desktop's session manager (org.gnome.SessionManager on
 * the session bus), the one fake in the tests: a real logout needs a whole
 * desktop session, which the test machine does not run. It answers the calls
 * GTK makes (RegisterClient, Inhibit, Uninhibit, IsInhibited) and prints one
 * line per Inhibit or Uninhibit ("inhibit FLAGS COOKIE", "uninhibit COOKIE")
 * on standard output; "ready" once it owns the name. A line "query-end" on
 * standard input sends QueryEndSession to every registered client, as a
 * logout does. Usage: session-manager */
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

/* The order of the two interfaces matters: main registers index 0 on the manager's path and
   on_call registers index 1 for each client. GDBus checks incoming arguments against these
   signatures before on_call runs, so the format strings there must agree with them; Inhibit, for
   example, takes s, u, s, u. */
static const char* kIntrospection =
    "<node>"
    "  <interface name='org.gnome.SessionManager'>"
    "    <method name='RegisterClient'>"
    "      <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='o' direction='out'/>"
    "    </method>"
    "    <method name='UnregisterClient'><arg type='o' direction='in'/></method>"
    "    <method name='Inhibit'>"
    "      <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "      <arg type='u' direction='in'/><arg type='u' direction='out'/>"
    "    </method>"
    "    <method name='Uninhibit'><arg type='u' direction='in'/></method>"
    "    <method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>"
    "  </interface>"
    "  <interface name='org.gnome.SessionManager.ClientPrivate'>"
    "    <method name='EndSessionResponse'><arg type='b' direction='in'/><arg type='s' direction='in'/></method>"
    "    <signal name='QueryEndSession'><arg type='u'/></signal>"
    "  </interface>"
    "</node>";

static GDBusNodeInfo* node;
/* Kept global because on_input emits signals on it and is handed only the main loop as its data. */
static GDBusConnection* bus;
static guint next_cookie = 1;
static guint inhibited_flags;
/* Number of the latest client as well as the count. Paths run from Client1 upwards without gaps,
   which lets on_input rebuild them from this number alone. */
static int clients;

/* Declared ahead because the table below needs on_call, and on_call needs the table to register
   client objects. */
static void on_call(GDBusConnection* connection, const gchar* sender, const gchar* path, const gchar* iface,
                    const gchar* method, GVariant* params, GDBusMethodInvocation* call, gpointer data);
static const GDBusInterfaceVTable kVtable = {on_call, NULL, NULL, {0}};

/* Serves the manager object and the client objects alike. It picks the branch by method name only,
   which works while the two interfaces share no method name. Every branch must answer the
   invocation exactly once, since returning a value also gives up ownership of it. */
static void on_call(GDBusConnection* connection, const gchar* sender, const gchar* path, const gchar* iface,
                    const gchar* method, GVariant* params, GDBusMethodInvocation* call, gpointer data) {
  (void)sender; (void)iface; (void)data;
  if (strcmp(method, "RegisterClient") == 0) {
    gchar* client = g_strdup_printf("/org/gnome/SessionManager/Client%d", ++clients);
    GError* error = NULL;
    /* The client's object is registered before its path is returned, so the caller can use the
       path as soon as it gets the reply. */
    g_dbus_connection_register_object(connection, client, node->interfaces[1], &kVtable,
                                      NULL, NULL, &error);
    if (error) g_error_free(error);
    g_dbus_method_invocation_return_value(call, g_variant_new("(o)", client));
    printf("register %s\n", client);
    g_free(client);
  } else if (strcmp(method, "Inhibit") == 0) {
    const gchar *app, *reason;
    guint xid, flags;
    /* The & makes app and reason point into params instead of copying, so they must not be freed
       or kept after the call. */
    g_variant_get(params, "(&su&su)", &app, &xid, &reason, &flags);
    guint cookie = next_cookie++;
    inhibited_flags |= flags;
    printf("inhibit %u %u %s\n", flags, cookie, reason);
    g_dbus_method_invocation_return_value(call, g_variant_new("(u)", cookie));
  } else if (strcmp(method, "Uninhibit") == 0) {
    guint cookie;
    g_variant_get(params, "(u)", &cookie);
    printf("uninhibit %u\n", cookie);
    g_dbus_method_invocation_return_value(call, NULL);
  } else if (strcmp(method, "IsInhibited") == 0) {
    guint flags;
    g_variant_get(params, "(u)", &flags);
    /* One shared bit is enough: with 12 recorded, a query for 8 gives true and a query for 1 gives
       false. */
    g_dbus_method_invocation_return_value(call, g_variant_new("(b)", (inhibited_flags & flags) != 0));
  } else if (strcmp(method, "EndSessionResponse") == 0) {
    /* The path is what tells which client answered. */
    printf("end-session-response %s\n", path);
    g_dbus_method_invocation_return_value(call, NULL);
  } else {
    /* Other declared methods, such as UnregisterClient, get an empty reply so that the caller is
       not left waiting for a timeout. */
    g_dbus_method_invocation_return_value(call, NULL);
  }
  /* Output to a pipe is block buffered, so without this a reader would not see the lines as they
     happen. */
  fflush(stdout);
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  (void)condition; (void)data;
  gchar* line = NULL;
  /* End of input or a read error stops the main loop, so closing standard input is the way to end
     the program. */
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit((GMainLoop*)data);
    return G_SOURCE_REMOVE;
  }
  /* The line still carries its newline, so a prefix is compared rather than the whole string. */
  if (g_str_has_prefix(line, "query-end")) {
    for (int i = 1; i <= clients; ++i) {
      gchar* client = g_strdup_printf("/org/gnome/SessionManager/Client%d", i);
      /* A NULL destination broadcasts the signal; the object path decides which client it
         concerns. */
      g_dbus_connection_emit_signal(bus, NULL, client, "org.gnome.SessionManager.ClientPrivate", "QueryEndSession",
                                    g_variant_new("(u)", 0u), NULL);
      g_free(client);
    }
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

static void on_name(GDBusConnection* connection, const gchar* name, gpointer data) {
  (void)connection; (void)name; (void)data;
  printf("ready\n");
  fflush(stdout);
}

/* GDBus also calls this when the name could not be taken in the first place, for example because a
   real session manager already holds it. */
static void on_name_lost(GDBusConnection* connection, const gchar* name, gpointer loop) {
  (void)connection;
  fprintf(stderr, "could not own %s\n", name);
  g_main_loop_quit(loop);
}

int main(void) {
  GError* error = NULL;
  node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (!bus) {
    fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  /* The object is in place before the name is requested, so a client that sees the name finds
     something to call. */
  g_dbus_connection_register_object(bus, "/org/gnome/SessionManager", node->interfaces[0],
                                    &kVtable, NULL, NULL, NULL);
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  g_bus_own_name_on_connection(bus, "org.gnome.SessionManager", G_BUS_NAME_OWNER_FLAGS_NONE, on_name, on_name_lost,
                               loop, NULL);
  GIOChannel* input = g_io_channel_unix_new(0);
  /* The hang-up condition wakes on_input when the writer closes the pipe, even if no more data
     came. */
  g_io_add_watch(input, G_IO_IN | G_IO_HUP, on_input, loop);
  g_main_loop_run(loop);
  return 0;
}
