/*
 * Runs decide_navigation and ApplicationLoad through tables of navigations. A request carries the
 * navigation's type, its target, the address now shown, the local scheme and facts about who
 * asked; decide_navigation settles some cases by its own rules, puts the rest to the policy
 * callback and returns a verdict. The policies here record what they were given, so the tests also
 * show which requests never reach a policy and what NavigationAsker says about the user and the
 * asking page. GestureLaunches and ApplicationLoad keep state between calls, so in their tests the
 * order of the steps matters.
 */
#include "shell/core/navigation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

constexpr auto kProceed = NavigationVerdict::kProceed;
constexpr auto kCancel = NavigationVerdict::kCancel;
// In these tables kOther covers followed links and plain loads alike; history steps and new
// windows have stricter rules of their own.
constexpr auto kOther = NavigationType::kOther;
constexpr auto kHistory = NavigationType::kHistoryStep;
constexpr auto kNewWindow = NavigationType::kNewWindow;

TEST(DecideNavigation, TheGuardThePolicyAndNewWindows) {
  constexpr const char* kApp = "https://app.example/";
  constexpr const char* kLocal = "brivane-local://localhost/index.html";
  struct Case {
    const char* name;
    NavigationType type;
    // No address is not the same as one that does not parse: for kOther the first proceeds and the
    // second is cancelled, both without asking the policy.
    std::optional<std::string_view> target;
    std::string_view shown;
    NavigationVerdict verdict;
    std::vector<std::string> asked;  // what the policy saw
  };
  // An empty last list means the verdict fell before the policy was asked. A history step from a
  // web page into the local scheme is cancelled that way whatever the host, while one between
  // local pages goes to the policy. A new window is cancelled in every case, but the policy still
  // hears its address if it has one, so it can act on it.
  const Case cases[] = {
      {"a link the policy keeps",
       kOther,
       "https://app.example/next",
       kApp,
       kProceed,
       {"https://app.example/next"}},
      {"a link the policy takes away",
       kOther,
       "https://accounts.google.com/x",
       kApp,
       kCancel,
       {"https://accounts.google.com/x"}},
      {"nothing to ask about", kOther, std::nullopt, kApp, kProceed, {}},
      {"an address the parser refuses", kOther, "https://exa mple.com/", kApp, kCancel, {}},
      {"a new window the policy keeps is still not opened",
       kNewWindow,
       "https://app.example/n",
       kApp,
       kCancel,
       {"https://app.example/n"}},
      {"a new window for a sign-in page goes to the policy",
       kNewWindow,
       "https://accounts.google.com/x",
       kApp,
       kCancel,
       {"https://accounts.google.com/x"}},
      {"a new window without an address", kNewWindow, std::nullopt, kApp, kCancel, {}},
      {"back between web pages",
       kHistory,
       "https://app.example/a",
       kApp,
       kProceed,
       {"https://app.example/a"}},
      {"back from a web page to a local page", kHistory, kLocal, kApp, kCancel, {}},
      {"back from a web page to another host of the local scheme",
       kHistory,
       "brivane-local://other/",
       kApp,
       kCancel,
       {}},
      {"back between local pages", kHistory, kLocal, kLocal, kProceed, {kLocal}},
      {"a history step without an address", kHistory, std::nullopt, kApp, kCancel, {}},
  };
  for (const auto& c : cases) {
    // A fresh list for each case, so that an address recorded for one is not counted for the next.
    std::vector<std::string> asked;
    const NavigationCallback policy = [&](const url::Url& target, const NavigationAsker&) {
      asked.emplace_back(target.href());
      // Refusing just this host lets one policy serve both outcomes: false becomes kCancel, and
      // true becomes kProceed unless the type is a new window.
      return target.hostname() != "accounts.google.com";
    };
    // The last value is the local scheme, which the rule for history steps compares with the
    // schemes of the target and of the shown address.
    EXPECT_EQ(decide_navigation({c.type, c.target, c.shown, "brivane-local"}, policy), c.verdict)
        << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

TEST(DecideNavigation, ThePolicyHearsWhetherTheUserAndTheOwnOriginAsked) {
  constexpr const char* kOwn = "https://app.example";
  struct Case {
    const char* name;
    bool gesture;
    std::optional<std::string_view> referrer;
    std::string_view own_origin;
    NavigationAsker told;
    bool by_application = false;
  };
  const Case cases[] = {
      {"the own page, no click", false, "https://app.example/a", kOwn, {false, true}},
      {"the own origin's referrer, origin only",
       false,
       "https://app.example/",
       kOwn,
       {false, true}},
      {"a click in a frame of another origin", true, "https://evil.test/", kOwn, {true, false}},
      {"a frame of another origin, no click", false, "https://evil.test/", kOwn, {false, false}},
      {"another port is another origin", false, "https://app.example:444/", kOwn, {false, false}},
      {"no referrer sent, the top frame's own page", false, std::nullopt, kOwn, {false, true}},
      {"a window without an own origin", false, "https://app.example/", "", {false, false}},
      {"the application's own load, no referrer", false, std::nullopt, kOwn, {false, true}, true},
  };
  for (const auto& c : cases) {
    // Optional, so that a policy that was never called is noticed; a plain NavigationAsker could
    // match the cases that expect two false values by chance.
    std::optional<NavigationAsker> told;
    const NavigationCallback policy = [&](const url::Url&, const NavigationAsker& asker) {
      told = asker;
      return true;
    };
    // No address in this test uses the scheme "x", so the rules for the local scheme stay out of
    // play.
    NavigationRequest request{kOther, "https://app.example/next", "https://app.example/", "x"};
    request.user_gesture = c.gesture;
    request.referrer = c.referrer;
    request.own_origin = c.own_origin;
    request.by_application = c.by_application;
    request.main_frame = true;
    EXPECT_EQ(decide_navigation(request, policy), kProceed) << c.name;
    // Stops here if the policy was not called, because the lines below dereference the optional.
    ASSERT_TRUE(told) << c.name;
    EXPECT_EQ(told->user_gesture, c.told.user_gesture) << c.name;
    EXPECT_EQ(told->own_page, c.told.own_page) << c.name;
  }
}

TEST(DecideNavigation, WithoutAReferrerTheDocumentTheFrameShowsDecides) {
  constexpr const char* kOwn = "https://app.example";
  struct Case {
    const char* name;
    std::string_view shown;
    bool main_frame;
    bool other_origins_shown;
    std::optional<std::string_view> referrer;
    bool own_page;
  };
  const Case cases[] = {
      {"the top frame of the own page", "https://app.example/inbox", true, false, std::nullopt,
       true},
      {"the top frame of the own page beside a frame of another origin",
       "https://app.example/inbox", true, true, std::nullopt, true},
      {"a frame, or the top frame unknown, in the own page without other origins",
       "https://app.example/inbox", false, false, std::nullopt, true},
      {"a frame that may be of another origin", "https://app.example/inbox", false, true,
       std::nullopt, false},
      {"the top frame of another site", "https://elsewhere.example/", true, false, std::nullopt,
       false},
      {"nothing shown yet", "", true, false, std::nullopt, false},
      {"a referrer of another origin still says who asks", "https://app.example/inbox", true,
       false, "https://evil.test/", false},
      {"a referrer of the own origin in a page with other origins", "https://app.example/inbox",
       false, true, "https://app.example/inbox", true},
  };
  for (const auto& c : cases) {
    std::optional<NavigationAsker> told;
    const NavigationCallback policy = [&](const url::Url&, const NavigationAsker& asker) {
      told = asker;
      // Refusing makes kCancel the expected verdict. A kOther navigation that skipped the policy
      // would proceed, so the verdict also shows that the policy's answer was used.
      return false;
    };
    NavigationRequest request{kOther, "https://app.example/desktop-login", c.shown, "x"};
    request.own_origin = kOwn;
    request.main_frame = c.main_frame;
    request.other_origins_shown = c.other_origins_shown;
    request.referrer = c.referrer;
    EXPECT_EQ(decide_navigation(request, policy), kCancel) << c.name;
    ASSERT_TRUE(told) << c.name;
    EXPECT_EQ(told->own_page, c.own_page) << c.name;
  }
}

TEST(DecideNavigation, WithoutAPolicyEveryParsedNavigationProceeds) {
  // A null callback counts as consent, even for an address on another host. A new window is still
  // cancelled, because that verdict does not depend on the policy.
  EXPECT_EQ(decide_navigation({kOther, "https://elsewhere.example/", "", "x"}, nullptr), kProceed);
  EXPECT_EQ(decide_navigation({kNewWindow, "https://elsewhere.example/", "", "x"}, nullptr),
            kCancel);
}

TEST(DecideNavigation, SchemesTheWebViewCannotShowAreNeverLoaded) {
  constexpr auto kDesktop = NavigationVerdict::kHandToDesktop;
  struct Case {
    NavigationType type;
    const char* target;
    bool gesture;
    NavigationVerdict verdict;
    bool policy_asked;
  };
  // The mailto, tel and sms schemes go to the desktop only with a user gesture and only as kOther;
  // without the gesture, or as a new window, they are cancelled. Case does not matter, so MAILTO
  // and SMS count too. The foo, file and javascript schemes are cancelled even with a gesture. The
  // policy is asked only about schemes the web view can show, which include the local scheme named
  // in the request.
  const Case cases[] = {
      {kOther, "mailto:someone@example.com", true, kDesktop, false},
      {kOther, "MAILTO:someone@example.com?subject=hi", true, kDesktop, false},
      {kOther, "tel:+15550100", true, kDesktop, false},
      {kOther, "mailto:someone@example.com", false, kCancel, false},
      {kOther, "tel:+15550100", false, kCancel, false},
      {kOther, "sms:+15550100", true, kDesktop, false},
      {kOther, "SMS:+15550100?body=hi", true, kDesktop, false},
      {kOther, "sms:+15550100", false, kCancel, false},
      {kNewWindow, "sms:+15550100", true, kCancel, false},
      {kOther, "foo:bar", true, kCancel, false},
      {kOther, "file:///etc/passwd", true, kCancel, false},
      {kOther, "javascript:alert(1)", true, kCancel, false},
      {kNewWindow, "mailto:someone@example.com", true, kCancel, false},
      {kOther, "https://app.example/x", true, kProceed, true},
      {kOther, "http://app.example/x", false, kProceed, true},
      {kOther, "about:blank", false, kProceed, true},
      {kOther, "data:text/plain,hi", false, kProceed, true},
      {kOther, "blob:https://app.example/0c1d", false, kProceed, true},
      {kOther, "brivane-local://localhost/a.html", false, kProceed, true},
  };
  for (const auto& c : cases) {
    bool asked = false;
    const NavigationCallback policy = [&](const url::Url&, const NavigationAsker&) {
      // The assignment is also the return value: it notes the call and lets the navigation
      // proceed.
      return asked = true;
    };
    NavigationRequest request{c.type, c.target, "https://app.example/", "brivane-local"};
    request.user_gesture = c.gesture;
    EXPECT_EQ(decide_navigation(request, policy), c.verdict) << c.target << " " << c.gesture;
    EXPECT_EQ(asked, c.policy_asked) << c.target;
  }
  EXPECT_FALSE(web_view_shows_scheme("brivane-local", ""));
  EXPECT_FALSE(web_view_shows_scheme("", ""));
}

TEST(DecideNavigation, OneGestureLaunchesOneProgramWhateverItAsksFor) {
  // One object serves every request of this test, so a launch spent by one request is gone for the
  // next until user_input() grants another.
  GestureLaunches gestures;
  std::vector<std::string> browser;
  const NavigationCallback policy = [&](const url::Url& target, const NavigationAsker& asker) {
    // take_user_launch spends the launch as it answers, so the host is compared first; the other
    // way round, a link to any other host would use it up.
    if (target.hostname() == "accounts.google.com" && asker.take_user_launch(target.href())) {
      browser.emplace_back(target.href());
    }
    return target.hostname() != "accounts.google.com";
  };
  const auto ask = [&](const char* target) {
    NavigationRequest request{kOther, target, "https://app.example/", "brivane-local"};
    // Every request claims a gesture, so a refusal in the steps below comes from the launch being
    // spent and not from a missing gesture.
    request.user_gesture = true;
    request.gestures = &gestures;
    return decide_navigation(request, policy);
  };
  constexpr auto kDesktop = NavigationVerdict::kHandToDesktop;
  gestures.user_input();
  // This link spends the launch. The next mail link and the tel link are cancelled, and the policy
  // gets no launch for the sign-in page, so the browser list stays empty.
  EXPECT_EQ(ask("mailto:a@example.org"), kDesktop);
  EXPECT_EQ(ask("mailto:b@example.org"), kCancel);
  EXPECT_EQ(ask("tel:+15550100"), kCancel);
  EXPECT_EQ(ask("https://accounts.google.com/a"), kCancel);
  EXPECT_TRUE(browser.empty());
  // A link the web view shows still proceeds: only launches are spent.
  EXPECT_EQ(ask("https://app.example/next"), kProceed);
  gestures.user_input();
  // This time the policy takes the launch first. The verdict is kCancel either way, because the
  // policy refuses this host, so the browser list is what shows the difference, and the tel link
  // after it finds nothing left.
  EXPECT_EQ(ask("https://accounts.google.com/a"), kCancel);
  EXPECT_EQ(ask("tel:+15550100"), kCancel);
  EXPECT_EQ(browser, std::vector<std::string>{"https://accounts.google.com/a"});
  gestures.user_input();
  EXPECT_EQ(ask("tel:+15550100"), kDesktop);
}

// What the window tells its ApplicationLoad, in order; each decision's expected
// answer is checked.
struct LoadEvent {
  enum Kind { kAsked, kDecision, kCommitted, kEnded } kind;
  ApplicationLoad::Decision decision{};
  // The answer is_own must give. It is read for kDecision only and means nothing for the other
  // kinds.
  bool own = false;
};

LoadEvent asked() { return {LoadEvent::kAsked}; }
LoadEvent committed() { return {LoadEvent::kCommitted}; }
LoadEvent ended() { return {LoadEvent::kEnded}; }
LoadEvent top(bool own, bool redirect = false, bool referrer = false) {
  // The decision's values are the type, whether it is the top frame, whether it is a redirect and
  // whether it names an asking page.
  return {LoadEvent::kDecision, {kOther, true, redirect, referrer}, own};
}
LoadEvent frame(bool redirect = false, bool referrer = false) {
  // The expected answer is fixed to false, because a frame's navigation does not count as the
  // application's at any stage of a load.
  return {LoadEvent::kDecision, {kOther, false, redirect, referrer}, false};
}

TEST(ApplicationLoad, OnlyTheTopFramesLoadTheApplicationAskedForIsItsOwn) {
  constexpr bool kRedirect = true;
  constexpr bool kReferrer = true;
  struct Case {
    const char* name;
    std::vector<LoadEvent> events;
  };
  // In the second case asked() announces a load, the first top(true) claims it, the redirects
  // after it keep the claim and committed() ends it, so the next redirect is the page's. Before
  // the claim, frames, redirects, requests naming an asking page, and even ended() or committed()
  // from the load before leave the announcement standing. After the claim, a new top frame
  // navigation that is no redirect gives it up, while a redirect naming an asking page is refused
  // but keeps it.
  const Case cases[] = {
      {"nothing asked: the top frame's navigation is the page's", {top(false)}},
      {"the asked load and its redirects until it commits",
       {asked(), top(true), top(true, kRedirect), top(true, kRedirect), committed(),
        top(false, kRedirect), top(false)}},
      {"a frame's navigation while the load is asked is never the application's",
       {asked(), frame(), frame(kRedirect), top(true), frame(), frame(kRedirect),
        frame(kRedirect, kReferrer)}},
      {"frames before the top frame's decision leave it the application's",
       {asked(), frame(), frame(), frame(kRedirect), top(true), top(true, kRedirect)}},
      {"a redirect that names an asking page is not the application's",
       {asked(), top(true), top(false, kRedirect, kReferrer), top(true, kRedirect)}},
      {"a first request naming an asking page is a page's",
       {asked(), top(false, false, kReferrer), top(true)}},
      {"a redirect before the asked load's decision is the load before it",
       {asked(), top(false, kRedirect), top(true)}},
      {"the top frame going elsewhere gives the load up",
       {asked(), top(true), top(false), top(false, kRedirect)}},
      {"a load that ends without committing takes its redirects with it",
       {asked(), top(true), ended(), top(false, kRedirect)}},
      {"the end of the load before does not forget the one asked",
       {asked(), ended(), committed(), top(true), top(true, kRedirect)}},
      {"each load asked is the application's once",
       {asked(), top(true), committed(), top(false), asked(), top(true), committed(),
        top(false, kRedirect)}},
      {"asked again while one is under way",
       {asked(), top(true), asked(), top(true), top(true, kRedirect)}},
      {"history steps and new windows are never the application's",
       {asked(),
        {LoadEvent::kDecision, {NavigationType::kHistoryStep, true}, false},
        {LoadEvent::kDecision, {kNewWindow, true}, false},
        top(true)}},
  };
  for (const auto& c : cases) {
    // A new object for each case, since a load still announced or claimed would change the answers
    // of the next one.
    ApplicationLoad load;
    int step = 0;
    for (const auto& event : c.events) {
      // Counts every event from 1, also those that check nothing, so the step in a failure message
      // is the position in the case's list.
      ++step;
      switch (event.kind) {
        case LoadEvent::kAsked:
          load.asked();
          break;
        case LoadEvent::kCommitted:
          load.committed();
          break;
        case LoadEvent::kEnded:
          load.ended();
          break;
        case LoadEvent::kDecision:
          // is_own moves the state on as well as answering: it claims the announced load or gives
          // it up. It must therefore be called once for each decision, in the order they arrive.
          EXPECT_EQ(load.is_own(event.decision), event.own) << c.name << ", step " << step;
          break;
      }
    }
  }
}

}  // namespace
}  // namespace shell
