// A stand-in for the desktop's settings portal, for the end-to-end tests: it
// owns org.freedesktop.portal.Desktop on the session bus, answers Read for
// org.freedesktop.appearance color-scheme, and on each line of standard input
// holding a number sets that color-scheme and signals SettingChanged.
// Prints "ready" once it owns the name.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gio/gio.h>

static const char* const kInterface =
    "<node><interface name='org.freedesktop.portal.Settings'>"
    "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='v' direction='out'/></method>"
    "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

static guint32 color_scheme;
static GDBusConnection* bus;

static void on_call(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                    const char* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  (void)connection, (void)sender, (void)path, (void)interface, (void)data;
  const char* group = NULL;
  const char* key = NULL;
  g_variant_get(parameters, "(&s&s)", &group, &key);
  if (strcmp(method, "Read") == 0 && strcmp(group, "org.freedesktop.appearance") == 0 &&
      strcmp(key, "color-scheme") == 0) {
    // As version 1 portals answer it: the value wrapped twice.
    GVariant* value = g_variant_new_variant(g_variant_new_uint32(color_scheme));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    return;
  }
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
}

static GVariant* on_property(GDBusConnection* connection, const char* sender, const char* path, const char* interface,
                             const char* property, GError** error, gpointer data) {
  (void)connection, (void)sender, (void)path, (void)interface, (void)property, (void)error, (void)data;
  return g_variant_new_uint32(1);
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  (void)condition, (void)data;
  char* line = NULL;
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) exit(0);
  color_scheme = (guint32)strtoul(line, NULL, 10);
  g_free(line);
  g_dbus_connection_emit_signal(bus, NULL, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                "SettingChanged",
                                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                              g_variant_new_uint32(color_scheme)),
                                NULL);
  g_dbus_connection_flush_sync(bus, NULL, NULL);
  printf("set %u\n", color_scheme);
  fflush(stdout);
  return TRUE;
}

static void on_name(GDBusConnection* connection, const char* name, gpointer data) {
  (void)connection, (void)name, (void)data;
  printf("ready\n");
  fflush(stdout);
}

static void on_name_lost(GDBusConnection* connection, const char* name, gpointer data) {
  (void)connection, (void)data;
  fprintf(stderr, "could not own %s\n", name);
  exit(1);
}

int main(int argc, char** argv) {
  color_scheme = argc > 1 ? (guint32)strtoul(argv[1], NULL, 10) : 0;
  GError* error = NULL;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
  if (!bus) {
    fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, NULL);
  static const GDBusInterfaceVTable vtable = {on_call, on_property, NULL, {0}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable, NULL, NULL,
                                    NULL);
  g_bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE, on_name,
                               on_name_lost, NULL, NULL);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, G_IO_IN | G_IO_HUP, on_input, NULL);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
