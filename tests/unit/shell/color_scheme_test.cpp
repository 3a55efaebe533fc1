/*
 * Checks how a desktop's color scheme preference and the toolkit's own default combine into a dark
 * or light theme. The first table sends raw portal numbers and GSettings strings through their
 * parsers into prefer_dark_theme. The second starts from parsed schemes and asks dark_theme_change
 * whether the current setting has to be written at all.
 */
#include "shell/core/color_scheme.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace shell {
namespace {

TEST(ColorScheme, PortalAndGnomeValuesDecideTheDarkVariantElseTheToolkitDefaultStands) {
  const struct {
    ColorScheme scheme;
    // Rows with an explicit preference set this to the opposite of the expected result, so code
    // that merely returned the default would fail them.
    bool toolkit_default;
    bool dark;
  } cases[] = {
      {color_scheme_from_portal(1), false, true},
      {color_scheme_from_portal(2), true, false},
      {color_scheme_from_portal(0), true, true},
      {color_scheme_from_portal(0), false, false},
      {color_scheme_from_portal(3), true, true},  // unknown: no preference
      {color_scheme_from_gsettings("prefer-dark"), false, true},
      {color_scheme_from_gsettings("prefer-light"), true, false},
      {color_scheme_from_gsettings("default"), false, false},
      {color_scheme_from_gsettings("default"), true, true},
      {color_scheme_from_gsettings("Prefer-Dark"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prefer_dark_theme(c.scheme, c.toolkit_default), c.dark)
        << static_cast<int>(c.scheme) << " " << c.toolkit_default;
  }
}

TEST(ColorScheme, TheDarkSettingIsWrittenOnlyWhenItsValueChanges) {
  const struct {
    ColorScheme scheme;
    bool toolkit_default;
    bool current;
    // Empty means leave the setting alone, while an optional holding false is a real write of
    // false. No preference with default false and current true gives the latter.
    std::optional<bool> write;
  } cases[] = {
      // The usual start: no preference, and the setting holds the toolkit's default.
      {ColorScheme::kNoPreference, false, false, std::nullopt},
      {ColorScheme::kNoPreference, true, true, std::nullopt},
      {ColorScheme::kPreferDark, false, true, std::nullopt},
      {ColorScheme::kPreferLight, true, false, std::nullopt},
      {ColorScheme::kPreferDark, false, false, true},
      {ColorScheme::kPreferLight, false, true, false},
      // Back to no preference after the desktop asked for dark: the default returns.
      {ColorScheme::kNoPreference, false, true, false},
      {ColorScheme::kNoPreference, true, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dark_theme_change(c.scheme, c.toolkit_default, c.current), c.write)
        << static_cast<int>(c.scheme) << " " << c.toolkit_default << " " << c.current;
  }
}

}  // namespace
}  // namespace shell
