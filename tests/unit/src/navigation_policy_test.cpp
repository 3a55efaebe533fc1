#include "src/navigation_policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/plugins/opener/opener.hpp"
#include "src/hand_back_token.hpp"
#include "tests/unit/support/fake_app.hpp"
#include "url/encoding.hpp"

namespace brivane {
namespace {

struct Recorded {
  std::vector<std::string> opened;
};

// An application whose opener records what it is asked to open, and fails.
void add_recording_opener(testing_support::FakeApp& app, Recorded& recorded) {
  app.add(std::make_unique<shell::plugins::Opener>(
      [&recorded](const std::string& uri, shell::plugins::Opener::Done done) {
        recorded.opened.push_back(uri);
        if (done) done(shell::Error{"no default browser"});
      }));
}

struct PolicyCase {
  const char* what;
  const char* input;  // as the web view reports it
  bool diverted;
  const char* opened;  // what reaches the default browser ("" = same as the href)
};

const std::string kOrigin = BRIVANE_TEST_ORIGIN_TEXT;

TEST(AllowNavigation, DivertsExactlyTheUrlsHoldingAMarker) {
  const std::string handback = kOrigin + "/?desktopToken=" + url::encode_token("abc def");
  const std::string handback_host =
      kOrigin + "/?desktopToken=" + url::encode_token("x accounts.google.com y");
  const std::string login = kOrigin + "/desktop-login";
  const std::string login_query = kOrigin + "/desktop-login?from=menu&x=1";
  const std::string login_help = kOrigin + "/desktop-login-help";
  const std::string login_in_value = kOrigin + "/help?next=/desktop-login";
  const std::string login_caps = kOrigin + "/Desktop-Login";
  const std::string return_to = kOrigin + "/?return=https://accounts.google.com/x";
  const std::string home = kOrigin + "/";
  const PolicyCase cases[] = {
      {"Google sign-in, query and fragment kept",
       "https://accounts.google.com/o/oauth2/auth?client_id=a&scope=b%20c#frag", true,
       "https://accounts.google.com/o/oauth2/auth?client_id=a&scope=b%20c#frag"},
      {"Apple ID", "https://appleid.apple.com/auth/authorize?x=1", true, ""},
      {"YouTube accounts", "https://accounts.youtube.com/accounts/SetSID", true, ""},
      {"host in capitals is lower-cased by parsing", "https://ACCOUNTS.Google.COM/signin", true,
       "https://accounts.google.com/signin"},
      {"desktop login on the origin", login.c_str(), true, ""},
      {"desktop login with a query", login_query.c_str(), true, ""},
      {"desktop login in a longer path", login_help.c_str(), true, ""},
      {"desktop login inside a query value", login_in_value.c_str(), true, ""},
      {"a marker host inside the web application's query", return_to.c_str(), true, ""},
      {"the hand-back URL passes", handback.c_str(), false, ""},
      {"a hand-back whose token holds a marker host", handback_host.c_str(), true, ""},
      {"path case matters", login_caps.c_str(), false, ""},
      {"the web application itself", home.c_str(), false, ""},
      {"an ordinary site", "https://example.org/accounts/google", false, ""},
      {"a look-alike host", "https://accounts.google.co/", false, ""},
      {"about:blank", "about:blank", false, ""},
  };
  for (const auto& c : cases) {
    Recorded recorded;
    testing_support::FakeApp app;
    add_recording_opener(app, recorded);
    auto target = url::parse(c.input);
    ASSERT_TRUE(target.has_value()) << c.what;
    EXPECT_EQ(allow_navigation(app, *target), !c.diverted) << c.what;
    if (c.diverted) {
      const std::string expected = *c.opened ? c.opened : std::string(target->href());
      EXPECT_EQ(recorded.opened, (std::vector<std::string>{expected})) << c.what;
    } else {
      EXPECT_TRUE(recorded.opened.empty()) << c.what;
    }
  }
}

TEST(DiversionMarker, TestsTheMarkersInOrder) {
  // Both a host marker and the path marker: the first in the list wins.
  const auto* marker =
      diversion_marker("https://accounts.youtube.com/desktop-login?x=appleid.apple.com");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(*marker, "appleid.apple.com");
  EXPECT_EQ(diversion_marker("https://app.brivane.com/"), nullptr);
}

}  // namespace
}  // namespace brivane
