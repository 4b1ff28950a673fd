// Follows the settings portal's color-scheme by setting GTK's dark preference (appearance.hpp).
#include "appearance.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace tabrix {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

struct Follower {
  GDBusProxy* proxy = nullptr;
  bool desktop_prefers_dark = false;  // GTK's own setting, before the portal spoke
};

void apply(Follower& follower, std::uint32_t color_scheme) {
  gboolean dark = prefer_dark_for(color_scheme, follower.desktop_prefers_dark);
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

void on_setting_changed(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters, gpointer data) {
  if (g_strcmp0(signal, "SettingChanged") != 0 || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* group = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &group, &key, &value);
  if (g_strcmp0(group, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) {
    if (std::optional<std::uint32_t> scheme = color_scheme_of(value)) apply(*static_cast<Follower*>(data), *scheme);
  }
  g_variant_unref(value);
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, nullptr);
  if (!reply) return;  // no portal, or one without the setting: GTK's own preference stands
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  if (std::optional<std::uint32_t> scheme = color_scheme_of(value)) apply(*static_cast<Follower*>(data), *scheme);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void on_proxy(GObject*, GAsyncResult* result, gpointer data) {
  auto& follower = *static_cast<Follower*>(data);
  follower.proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr);
  if (!follower.proxy) return;  // no session bus
  g_signal_connect(follower.proxy, "g-signal", G_CALLBACK(on_setting_changed), &follower);
  // Read, not ReadOne: every portal version has it.
  g_dbus_proxy_call(follower.proxy, "Read", g_variant_new("(ss)", kAppearance, kColorScheme), G_DBUS_CALL_FLAGS_NONE,
                    2000, nullptr, on_read, &follower);
}

}  // namespace

void follow_portal_color_scheme() {
  // Lives as long as the program; the portal may speak at any time.
  static Follower follower;
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  follower.desktop_prefers_dark = dark;
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES, nullptr, kPortalName,
                           kPortalPath, kSettingsInterface, nullptr, on_proxy, &follower);
}

}  // namespace tabrix
