/*
 * Checks how a window treats a page that is not its own. One table gives other_site_host the shown
 * address and the own origin, and expects a host to name or nothing. The other gives last_own_page
 * a back history and expects the index to return to, or nothing. The last test fixes the button
 * texts built from a product name.
 */
#include "shell/core/other_site.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

constexpr const char* kOwn = "http://127.0.0.1:47380";

TEST(OtherSite, TheBarNamesTheHostOfAnotherOriginsWebPage) {
  struct Case {
    const char* shown;
    const char* own;
    // Written as it comes back: lower case, in xn-- form, without port or path.
    std::optional<std::string> host;
  } const cases[] = {
      {"http://localhost:47380/other.html", kOwn, "localhost"},
      {"https://Docs.Example.org:8443/a?b#c", kOwn, "docs.example.org"},
      {"https://xn--bcher-kva.example/", kOwn, "xn--bcher-kva.example"},
      {"https://bücher.example/", kOwn, "xn--bcher-kva.example"},
      // Same host, other scheme or port: another origin.
      {"https://127.0.0.1:47380/", kOwn, "127.0.0.1"},
      {"http://127.0.0.1:47381/", kOwn, "127.0.0.1"},
      // The web application itself.
      {"http://127.0.0.1:47380/", kOwn, std::nullopt},
      {"http://127.0.0.1:47380/deep/page?x#y", kOwn, std::nullopt},
      // No web site: no bar.
      {"about:blank", kOwn, std::nullopt},
      {"data:text/html,hi", kOwn, std::nullopt},
      {"brivane-local://localhost/index.html", kOwn, std::nullopt},
      {"", kOwn, std::nullopt},
      // A window of no own origin.
      {"http://localhost:47380/", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(other_site_host(c.shown, c.own), c.host) << c.shown;
  }
}

TEST(OtherSite, BackGoesToTheNearestPageOfTheOwnOrigin) {
  struct Case {
    std::vector<std::string> back;
    // Counts from the front of the list, which holds the nearest page first: in the second case
    // two localhost entries are passed over and index 2, /app, wins over the older entry after it.
    std::optional<std::size_t> at;
  } const cases[] = {
      {{"http://127.0.0.1:47380/b"}, 0},
      {{"http://localhost:47380/2", "http://localhost:47380/1", "http://127.0.0.1:47380/app",
        "http://127.0.0.1:47380/"},
       2},
      {{"https://127.0.0.1:47380/", "http://localhost:47380/"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The list length tells the cases apart on failure, as they hold 1, 4, 2 and 0 entries.
    EXPECT_EQ(last_own_page(c.back, kOwn), c.at) << c.back.size();
  }
}

TEST(OtherSite, TheBackButtonNamesTheProduct) {
  EXPECT_EQ(other_site_texts("Brivane").back, "Back to Brivane");
  EXPECT_EQ(other_site_texts("Brivane").open_in_browser, "Open in Browser");
}

}  // namespace
}  // namespace shell
