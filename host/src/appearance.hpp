// The desktop's light or dark preference, as the settings portal tells it.
//
// WebKitGTK already turns GTK's own dark preference (a theme named "-dark" or
// ":dark", or gtk-application-prefer-dark-theme) into the page's
// `prefers-color-scheme: dark`, also when it changes while running; GTK 3
// does not read the portal's org.freedesktop.appearance color-scheme. So the
// host reads it, and follows its changes, by setting
// gtk-application-prefer-dark-theme: the page and GTK's own dialogs follow.
#pragma once

#include <cstdint>
#include <optional>

#include <glib.h>

namespace tabrix {

// The portal's color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
// Dark when 1; the desktop's own setting (`fallback`) otherwise.
bool prefer_dark_for(std::uint32_t color_scheme, bool fallback);

// The color-scheme number in a portal reply, which older portals wrap in one
// variant more than newer ones; nothing when it holds no such number.
std::optional<std::uint32_t> color_scheme_of(GVariant* value);

// Asks the session's settings portal, if there is one, and follows its changes
// until the program ends. Call once GTK is initialised.
void follow_portal_color_scheme();

}  // namespace tabrix
