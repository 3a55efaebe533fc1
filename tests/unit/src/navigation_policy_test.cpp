/*
 * Checks which navigations are cancelled because their address holds a marker, and which of those
 * are passed on to the default browser. Cancelling depends on the address alone; opening depends
 * further on the scheme, on who asked, and on the limits for pages and for user gestures. Each
 * case builds its own application, recording launcher and limits, since earlier launches would
 * otherwise hold back later ones. Time is either left at the real clock for asks made at once, or
 * driven by a variable where the spacing matters.
 */
#include "src/navigation_policy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/plugins/opener/opener.hpp"
#include "src/hand_back_token.hpp"
#include "tests/unit/support/fake_app.hpp"
#include "url/encoding.hpp"

namespace brivane {
namespace {

// An application with an opener; its launcher records what it is asked to open, and
// fails.
void add_recording_opener(testing_support::FakeApp& app) {
  auto opener = std::make_unique<shell::plugins::Opener>();
  // An ASSERT in a helper returns from the helper, not from the calling test. The opener must be
  // initialized before it is moved into the application, as the local pointer is empty afterwards.
  ASSERT_TRUE(opener->initialize(app, nullptr));
  app.add(std::move(opener));
}

struct PolicyCase {
  const char* what;
  const char* input;  // as the web view reports it
  bool diverted;
  // What reaches the default browser: "" the href itself, nullptr nothing.
  const char* opened = "";
};

const std::string kOrigin = BRIVANE_TEST_ORIGIN_TEXT;
// No user action behind the request, and a page of the application's own origin asking, so these
// launches fall under the bound for pages.
constexpr shell::NavigationAsker kOwnPage{false, true};

TEST(AllowNavigation, DivertsExactlyTheUrlsHoldingAMarker) {
  const std::string handback = kOrigin + "/?desktopToken=" + url::encode_token("abc def");
  // Encoding changes the spaces but leaves letters and dots alone, so the marker host survives
  // inside the token and the address is diverted. The token above has no such text and passes.
  const std::string handback_host =
      kOrigin + "/?desktopToken=" + url::encode_token("x accounts.google.com y");
  const std::string login = kOrigin + "/desktop-login";
  const std::string login_query = kOrigin + "/desktop-login?from=menu&x=1";
  const std::string login_help = kOrigin + "/desktop-login-help";
  const std::string login_in_value = kOrigin + "/help?next=/desktop-login";
  // Parsing lower-cases scheme and host but keeps the case of the path, so this does not match the
  // path marker.
  const std::string login_caps = kOrigin + "/Desktop-Login";
  const std::string return_to = kOrigin + "/?return=https://accounts.google.com/x";
  const std::string home = kOrigin + "/";
  // A marker counts wherever it stands in the parsed address: as the host, inside a longer path,
  // or within a query value. Whether the browser then opens is a separate question, settled by the
  // scheme.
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
      {"the hand-back URL passes", handback.c_str(), false, nullptr},
      {"a hand-back whose token holds a marker host", handback_host.c_str(), true, ""},
      {"path case matters", login_caps.c_str(), false, nullptr},
      {"the web application itself", home.c_str(), false, nullptr},
      {"an ordinary site", "https://example.org/accounts/google", false, nullptr},
      {"a look-alike host", "https://accounts.google.co/", false, nullptr},
      {"about:blank", "about:blank", false, nullptr},
      // A marker in any other scheme still cancels, but the desktop's handler for
      // that scheme is never started.
      {"unknown scheme, path marker", "evilscheme://run/desktop-login?cmd=calc", true, nullptr},
      {"unknown scheme, host marker", "evilscheme://frame/accounts.google.com", true, nullptr},
      {"ssh to a sign-in host", "ssh://accounts.google.com/", true, nullptr},
      {"smb share", "smb://attacker.test/share/desktop-login", true, nullptr},
      {"data URL holding a marker", "data:text/html,<a href=//accounts.google.com>x</a>", true,
       nullptr},
      {"file URL", "file:///tmp/desktop-login", true, nullptr},
      {"blob URL of a sign-in host", "blob:https://accounts.google.com/0b1c", true, nullptr},
      {"the application's own scheme", "brivane://x/desktop-login?token=t", true, nullptr},
      {"scheme in capitals is lower-cased by parsing", "HTTPS://appleid.apple.com/", true,
       "https://appleid.apple.com/"},
      {"an unknown scheme without a marker is left to the web view", "evilscheme://run/calc", false,
       nullptr},
  };
  for (const auto& c : cases) {
    testing_support::FakeApp app;
    add_recording_opener(app);
    // Made anew for each case: with a shared one, the burst limit would soon refuse the launches
    // that later cases expect.
    LaunchRateBound launches;
    auto target = url::parse(c.input);
    ASSERT_TRUE(target.has_value()) << c.what;
    EXPECT_EQ(allow_navigation(app, launches, *target, kOwnPage), !c.diverted) << c.what;
    std::vector<std::string> expected;
    // Three outcomes are folded into one list: nullptr leaves it empty, "" stands for the parsed
    // address, and other text is taken literally.
    if (c.opened != nullptr) expected.push_back(*c.opened ? c.opened : std::string(target->href()));
    EXPECT_EQ(app.fake_launcher.opened, expected) << c.what;
  }
}

TEST(AllowNavigation, ABurstOfDiversionsOpensTheBrowserOnlyAFewTimes) {
  // Thirty frames on a sign-in host, then thirty distinct sign-in URLs, at once:
  // every navigation is cancelled, few reach the browser.
  testing_support::FakeApp app;
  add_recording_opener(app);
  LaunchRateBound launches;
  const auto frame = url::parse("https://accounts.google.com/frame");
  // The first ask opens and the other 29 are repeats. The launcher fails here, so a launch that
  // did not succeed still counts as one for the bound.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(allow_navigation(app, launches, *frame, kOwnPage));
  EXPECT_EQ(app.fake_launcher.opened,
            (std::vector<std::string>{"https://accounts.google.com/frame"}));
  for (int i = 0; i < 30; ++i) {
    // A different query each time, so the rule on repeats never applies and the burst limit is
    // what stops them.
    const auto other = url::parse("https://appleid.apple.com/?n=" + std::to_string(i));
    EXPECT_FALSE(allow_navigation(app, launches, *other, kOwnPage));
  }
  // The frame's launch has already used one place, so the total is the burst size and not one
  // more.
  EXPECT_EQ(app.fake_launcher.opened.size(), LaunchRateBound::Limits{}.burst);
  // The web application's own pages are never held back by the bound.
  EXPECT_TRUE(allow_navigation(app, launches, *url::parse(kOrigin + "/"), kOwnPage));
}

TEST(AllowNavigation, WhoAskedDecidesWhetherTheBrowserOpens) {
  struct Case {
    const char* what;
    shell::NavigationAsker asker;
    bool click_each = false;  // each ask follows a click of its own, else one before all
    int asks;                 // of one sign-in URL each, all at once
    size_t opened;
  };
  // The asker's two flags are whether the user acted and whether the page is of the own origin.
  // With the user behind it, a launch is paid for by a click, one each, whichever page asks;
  // without, an own page gets up to the burst size and a foreign one gets nothing.
  const Case cases[] = {
      {"the user's clicks all open, past the pages' bound", {true, false}, true, 6, 6},
      {"one click asking six times opens once", {true, false}, false, 6, 1},
      {"one click in the own page asking six times opens once", {true, true}, false, 6, 1},
      {"the own pages without the user keep the bound",
       {false, true},
       true,
       6,
       LaunchRateBound::Limits{}.burst},
      {"a page of another origin without the user opens nothing", {false, false}, true, 6, 0},
  };
  for (const auto& c : cases) {
    testing_support::FakeApp app;
    add_recording_opener(app);
    LaunchRateBound launches;
    shell::GestureLaunches gestures;
    // Copied so that it can point at this case's own gesture state, which must start without
    // earlier clicks.
    shell::NavigationAsker asker = c.asker;
    asker.gestures = &gestures;
    // One click before the first ask in all cases. The loop adds further ones from the second ask
    // on, so click_each gives six clicks for six asks, never seven.
    gestures.user_input();
    for (int i = 0; i < c.asks; ++i) {
      if (c.click_each && i > 0) gestures.user_input();
      // Distinct addresses keep the rule on repeats out of play, so the counts come from clicks
      // and the burst limit alone.
      const auto target = url::parse("https://accounts.google.com/?n=" + std::to_string(i));
      EXPECT_FALSE(allow_navigation(app, launches, *target, asker)) << c.what;
    }
    EXPECT_EQ(app.fake_launcher.opened.size(), c.opened) << c.what;
  }
  // Whoever asks, only web links are handed to the desktop.
  testing_support::FakeApp app;
  add_recording_opener(app);
  LaunchRateBound launches;
  EXPECT_FALSE(
      allow_navigation(app, launches, *url::parse("evilscheme://x/desktop-login"), {true, true}));
  EXPECT_TRUE(app.fake_launcher.opened.empty());
}

TEST(AllowNavigation, TheUsersLaunchesAreHeldOnlyForARepeatAndNeverByThePages) {
  using std::chrono::milliseconds;
  struct Mixed {
    long at_ms;
    bool user;  // the user asked (a click of its own), else a page of the own origin did
    const char* url;
    bool opened;
  };
  struct Case {
    const char* what;
    std::vector<Mixed> asks;
  };
  // The user's quiet runs from the last launch and is not restarted by a refusal: in the final
  // case "login" opens at 0, is refused at 500 and opens again at 1001, although just 501 ms have
  // passed since the refusal. That differs from the pages' bound. The page's own launch of the
  // same address at 1 ms neither was stopped by the user's launch nor delays the user's next one.
  const Case cases[] = {
      {"a double click opens once, a click a second later again",
       {{0, true, "a", true}, {300, true, "a", false}, {1300, true, "a", true}}},
      {"the user's distinct clicks all open however many",
       {{0, true, "a", true},
        {1, true, "b", true},
        {2, true, "c", true},
        {3, true, "d", true},
        {4, true, "e", true}}},
      {"pages that keep the bound full hold none of the user's clicks",
       {{0, false, "p1", true},
        {1, false, "p2", true},
        {2, false, "p3", false},
        {3, true, "login", true},
        {4, true, "other", true}}},
      {"the user's clicks take nothing of the pages' bound",
       {{0, true, "a", true},
        {1, true, "b", true},
        {2, true, "c", true},
        {3, false, "p1", true},
        {4, false, "p2", true},
        {5, false, "p3", false}}},
      {"a page asking for the user's URL is bounded as the page's",
       {{0, true, "login", true},
        {1, false, "login", true},
        {2, false, "login", false},
        {500, true, "login", false},
        {1001, true, "login", true}}},
  };
  // The same URL needs 1 s of quiet, at most 2 of the pages' launches in any 4 s.
  const LaunchRateBound::Limits limits{milliseconds(1000), 2, milliseconds(4000)};
  for (const auto& c : cases) {
    testing_support::FakeApp app;
    add_recording_opener(app);
    std::chrono::steady_clock::time_point now{};
    const auto start = now;
    LaunchRateBound launches([&now] { return now; }, limits);
    // Both limits read the same variable, so one assignment moves time for the user's launches and
    // the pages' alike.
    shell::GestureLaunches gestures([&now] { return now; }, milliseconds(1000));
    std::vector<bool> got, wanted;
    for (const auto& ask : c.asks) {
      now = start + milliseconds(ask.at_ms);
      // A click is registered just ahead of each ask of the user's, so a refusal there comes from
      // the repeat rule and not from a lack of clicks.
      if (ask.user) gestures.user_input();
      const shell::NavigationAsker asker{ask.user, !ask.user, &gestures};
      // The launcher's list grows over the whole case, so comparing its size before and after
      // tells whether this one ask opened the browser.
      const auto before = app.fake_launcher.opened.size();
      const auto target = url::parse(std::string("https://accounts.google.com/") + ask.url);
      EXPECT_FALSE(allow_navigation(app, launches, *target, asker)) << c.what;
      got.push_back(app.fake_launcher.opened.size() > before);
      wanted.push_back(ask.opened);
    }
    EXPECT_EQ(got, wanted) << c.what;
  }
}

// The address holds three markers, and the one returned stands last in the text: the order of the
// marker list decides, not the position in the address.
TEST(DiversionMarker, TestsTheMarkersInOrder) {
  // Both a host marker and the path marker: the first in the list wins.
  const auto* marker =
      diversion_marker("https://accounts.youtube.com/desktop-login?x=appleid.apple.com");
  // Must stop the test on null, because the next line dereferences the pointer.
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(*marker, "appleid.apple.com");
  EXPECT_EQ(diversion_marker("https://app.brivane.com/"), nullptr);
}

}  // namespace
// A failed launch has two effects to keep apart: the navigation stays cancelled, as it does when
// the launch works, and the user is told once in the window. A launch that works tells nothing.
TEST(AllowNavigation, ABrowserThatCannotBeStartedIsToldInTheWindowAndTheNavigationStaysCancelled) {
  const struct {
    const char* what;
    bool launch_works;
    std::size_t told;
  } cases[] = {
      {"no default browser", false, 1},
      {"the browser starts", true, 0},
  };
  for (const auto& c : cases) {
    testing_support::FakeApp app;
    add_recording_opener(app);
    // The launcher fails unless an outcome is set, so the case without a browser needs no setup.
    if (c.launch_works) app.fake_launcher.outcome = shell::success();
    LaunchRateBound launches;
    EXPECT_FALSE(allow_navigation(app, launches, *url::parse("https://accounts.google.com/"),
                                  kOwnPage))
        << c.what;
    // Stops the test on a wrong count, so that front() below is not called on an empty list.
    ASSERT_EQ(app.told.size(), c.told) << c.what;
    if (c.told != 0) {
      EXPECT_EQ(app.told.front(), no_browser_notice()) << c.what;
      // Comparing with no_browser_notice() alone would also accept an empty notice; this checks
      // that the text says what went wrong.
      EXPECT_NE(app.told.front().find("No web browser"), std::string::npos) << c.what;
    }
  }
}

}  // namespace brivane
