/*
 * Maps what two desktop sources say to one ColorScheme, and that to the toolkit's dark setting. A
 * value that neither mapping knows ends as kNoPreference, which leaves the choice to
 * toolkit_default.
 */
#include "shell/core/color_scheme.hpp"

namespace shell {

ColorScheme color_scheme_from_portal(std::uint32_t value) {
  switch (value) {
    case 1:
      return ColorScheme::kPreferDark;
    case 2:
      return ColorScheme::kPreferLight;
    default:
      return ColorScheme::kNoPreference;
  }
}

ColorScheme color_scheme_from_gsettings(std::string_view nick) {
  if (nick == "prefer-dark") return ColorScheme::kPreferDark;
  if (nick == "prefer-light") return ColorScheme::kPreferLight;
  return ColorScheme::kNoPreference;
}

bool prefer_dark_theme(ColorScheme scheme, bool toolkit_default) {
  switch (scheme) {
    case ColorScheme::kPreferDark:
      return true;
    case ColorScheme::kPreferLight:
      return false;
    case ColorScheme::kNoPreference:
      break;
  }
  return toolkit_default;
}

// With kNoPreference, toolkit_default true and current false this gives true; with current true it
// gives nullopt. An answer of false means "switch dark off", so callers must test for presence,
// not for truth.
std::optional<bool> dark_theme_change(ColorScheme scheme, bool toolkit_default, bool current) {
  const bool dark = prefer_dark_theme(scheme, toolkit_default);
  if (dark == current) return std::nullopt;
  return dark;
}

}  // namespace shell
