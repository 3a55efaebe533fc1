#include "shell/core/navigation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

constexpr auto kProceed = NavigationVerdict::kProceed;
constexpr auto kCancel = NavigationVerdict::kCancel;
constexpr auto kOther = NavigationType::kOther;
constexpr auto kHistory = NavigationType::kHistoryStep;
constexpr auto kNewWindow = NavigationType::kNewWindow;

TEST(DecideNavigation, TheGuardThePolicyAndNewWindows) {
  constexpr const char* kApp = "https://app.example/";
  constexpr const char* kLocal = "brivane-local://localhost/index.html";
  struct Case {
    const char* name;
    NavigationType type;
    std::optional<std::string_view> target;
    std::string_view shown;
    NavigationVerdict verdict;
    std::vector<std::string> asked;  // what the policy saw
  };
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
    std::vector<std::string> asked;
    const NavigationCallback policy = [&](const url::Url& target, const NavigationAsker&) {
      asked.emplace_back(target.href());
      return target.hostname() != "accounts.google.com";
    };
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
      {"no referrer sent", false, std::nullopt, kOwn, {false, false}},
      {"a window without an own origin", false, "https://app.example/", "", {false, false}},
      {"the application's own load, no referrer", false, std::nullopt, kOwn, {false, true}, true},
  };
  for (const auto& c : cases) {
    std::optional<NavigationAsker> told;
    const NavigationCallback policy = [&](const url::Url&, const NavigationAsker& asker) {
      told = asker;
      return true;
    };
    NavigationRequest request{kOther, "https://app.example/next", "https://app.example/", "x"};
    request.user_gesture = c.gesture;
    request.referrer = c.referrer;
    request.own_origin = c.own_origin;
    request.by_application = c.by_application;
    EXPECT_EQ(decide_navigation(request, policy), kProceed) << c.name;
    ASSERT_TRUE(told) << c.name;
    EXPECT_EQ(told->user_gesture, c.told.user_gesture) << c.name;
    EXPECT_EQ(told->own_page, c.told.own_page) << c.name;
  }
}

TEST(DecideNavigation, WithoutAPolicyEveryParsedNavigationProceeds) {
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
  const Case cases[] = {
      {kOther, "mailto:someone@example.com", true, kDesktop, false},
      {kOther, "MAILTO:someone@example.com?subject=hi", true, kDesktop, false},
      {kOther, "tel:+15550100", true, kDesktop, false},
      {kOther, "mailto:someone@example.com", false, kCancel, false},
      {kOther, "tel:+15550100", false, kCancel, false},
      {kOther, "sms:+15550100", true, kCancel, false},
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

}  // namespace
}  // namespace shell
