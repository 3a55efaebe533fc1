/*
 * Checks that link_target_text gives back a link's address unaltered, and no text when the pointer
 * is on no link, even if an address is still set.
 */
#include "shell/core/link_target.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(LinkTarget, ShowsTheLinksWholeAddressAsTextAndHidesWithoutALink) {
  // Longer than 500 characters and with markup characters in it, so shortening or escaping the
  // address would fail the comparison.
  const std::string long_address =
      "http://127.0.0.1:47380/" + std::string(500, 'a') + "?q=<b>bold</b>&x=1#end";
  struct Case {
    PointerTarget target;
    std::optional<std::string> shown;
  } const cases[] = {
      {{true, "http://localhost:47380/other.html"}, "http://localhost:47380/other.html"},
      {{true, long_address}, long_address},
      {{true, "mailto:someone@example.org"}, "mailto:someone@example.org"},
      {{true, ""}, std::nullopt},
      {{false, "http://localhost:47380/"}, std::nullopt},
      {{false, ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(link_target_text(c.target), c.shown) << c.target.link_uri;
  }
}

}  // namespace
}  // namespace shell
