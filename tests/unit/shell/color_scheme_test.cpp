#include "shell/core/color_scheme.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ColorScheme, PortalAndGnomeValuesDecideTheDarkVariantElseTheToolkitDefaultStands) {
  const struct {
    ColorScheme scheme;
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

}  // namespace
}  // namespace shell
