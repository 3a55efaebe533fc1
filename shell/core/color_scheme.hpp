// The desktop's colour-scheme preference, as the settings portal
// (org.freedesktop.appearance color-scheme) and GNOME's interface settings
// (org.gnome.desktop.interface color-scheme) state it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace shell {

enum class ColorScheme { kNoPreference, kPreferDark, kPreferLight };

// The portal's value: 0 no preference, 1 prefer dark, 2 prefer light; other values
// are unknown and count as no preference.
ColorScheme color_scheme_from_portal(std::uint32_t value);

// GNOME's enumeration: "default", "prefer-dark", "prefer-light".
ColorScheme color_scheme_from_gsettings(std::string_view nick);

// Whether the application should ask for the dark variant of its theme. With no
// preference, the toolkit's own setting from when the application started stands.
bool prefer_dark_theme(ColorScheme scheme, bool toolkit_default);

// What to write into the toolkit's dark setting, which holds `current` now: nothing
// when it holds the answer already. Every write, even of the same value, makes GTK
// load its whole theme again, and the first answer comes while the start page loads.
std::optional<bool> dark_theme_change(ColorScheme scheme, bool toolkit_default, bool current);

}  // namespace shell
