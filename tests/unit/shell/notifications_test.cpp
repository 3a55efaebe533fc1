#include "shell/core/notifications.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace shell {
namespace {

constexpr std::string_view kOwn = "http://127.0.0.1:47380";
constexpr const char* kPage = "http://127.0.0.1:47380/app";

void expect_click(const Notifications& notifications, Notifications::NotificationId id,
                  bool tell_page, std::optional<Notifications::WindowId> window) {
  const auto click = notifications.clicked(id);
  EXPECT_EQ(click.tell_page, tell_page) << id;
  EXPECT_EQ(click.bring_forward, window) << id;
}

TEST(Notifications, OnlyAPageOfTheWindowsOwnOriginShowsOne) {
  const struct {
    const char* page;
    std::optional<std::string_view> own;
    bool shown;
  } cases[] = {
      {kPage, kOwn, true},
      {"http://127.0.0.1:47380/", kOwn, true},
      {"http://other.test/", kOwn, false},
      {"http://127.0.0.1:47381/", kOwn, false},
      {kPage, std::nullopt, false},
      {"", kOwn, false},
      {"about:blank", kOwn, false},
  };
  for (const auto& c : cases) {
    Notifications notifications;
    EXPECT_EQ(notifications.show(1, 1, c.page, c.own).has_value(), c.shown) << c.page;
    // One not shown is not known to a click either.
    expect_click(notifications, 1, c.shown,
                 c.shown ? std::optional<Notifications::WindowId>(1) : std::nullopt);
  }
}

TEST(Notifications, TheDesktopKnowsEachByTheEnginesId) {
  EXPECT_EQ(Notifications::desktop_id(42), "web-42");
  EXPECT_EQ(Notifications::desktop_id(18446744073709551615u), "web-18446744073709551615");
}

TEST(Notifications, AClickTellsThePageThenBringsItsWindowForwardWhileItIsThere) {
  Notifications notifications;
  ASSERT_TRUE(notifications.show(1, 10, kPage, kOwn));
  ASSERT_TRUE(notifications.show(2, 20, kPage, kOwn));
  expect_click(notifications, 1, true, 10);
  expect_click(notifications, 2, true, 20);
  expect_click(notifications, 3, false, std::nullopt);

  notifications.window_gone(10);
  expect_click(notifications, 1, true, std::nullopt);
  expect_click(notifications, 2, true, 20);

  // Shown again under the same id, from another window.
  ASSERT_TRUE(notifications.show(1, 20, kPage, kOwn));
  expect_click(notifications, 1, true, 20);
}

TEST(Notifications, OneClosedIsWithdrawnFromTheDesktopAndForgotten) {
  Notifications notifications;
  ASSERT_TRUE(notifications.show(5, 1, kPage, kOwn));
  EXPECT_EQ(notifications.closed(5), "web-5");
  expect_click(notifications, 5, false, std::nullopt);
  // Withdrawn even when not known: the desktop may still show it.
  EXPECT_EQ(notifications.closed(6), "web-6");
}

TEST(Notifications, BoundedPerOriginWithinTheSpan) {
  std::chrono::steady_clock::time_point now{};
  Notifications notifications([&now] { return now; });
  constexpr std::string_view kOther = "http://127.0.0.1:47381";
  Notifications::NotificationId id = 1;
  for (std::size_t i = 0; i < Notifications::kBurst; ++i) {
    EXPECT_TRUE(notifications.show(id++, 1, kPage, kOwn)) << i;
  }
  EXPECT_FALSE(notifications.show(id++, 1, kPage, kOwn));
  // Another window's own origin has a bound of its own.
  EXPECT_TRUE(notifications.show(id++, 2, "http://127.0.0.1:47381/", kOther));
  now += Notifications::kBurstSpan - std::chrono::milliseconds(1);
  EXPECT_FALSE(notifications.show(id++, 1, kPage, kOwn));
  now += std::chrono::milliseconds(1);
  EXPECT_TRUE(notifications.show(id++, 1, kPage, kOwn));
  // A dropped one is not known to a click.
  expect_click(notifications, Notifications::kBurst + 1, false, std::nullopt);
}

TEST(Notifications, ATagReplacesTheEarlierOneOfItsTag) {
  struct Step {
    Notifications::NotificationId id;
    const char* tag;
    std::optional<Notifications::NotificationId> replaced;
  };
  const Step steps[] = {{1, "build", std::nullopt},
                        {2, "build", 1},
                        {3, "", std::nullopt},
                        {4, "other", std::nullopt},
                        {5, "build", 2}};
  // Seconds apart, so that the bound holds none of them back.
  std::chrono::steady_clock::time_point now{};
  Notifications notifications([&now] { return now += std::chrono::seconds(3); });
  std::optional<std::string> build_name;
  for (const auto& step : steps) {
    const auto shown = notifications.show(step.id, 1, kPage, kOwn, step.tag);
    ASSERT_TRUE(shown) << step.id;
    EXPECT_EQ(shown->replaced, step.replaced) << step.id;
    if (std::string_view(step.tag) == "build") {
      if (build_name) {
        EXPECT_EQ(shown->desktop_id, *build_name) << step.id;
      }
      build_name = shown->desktop_id;
    } else {
      EXPECT_NE(shown->desktop_id, *build_name) << step.id;
    }
  }
  EXPECT_EQ(notifications.show(6, 1, kPage, kOwn)->desktop_id, "web-6");
  // The replaced one closing withdraws nothing of the one shown under its name.
  expect_click(notifications, 2, false, std::nullopt);
  EXPECT_NE(notifications.closed(2), *build_name);
  EXPECT_EQ(notifications.closed(5), *build_name);
}

TEST(Notifications, AReplacementWaitsForTheOneBeforeItToHaveGone) {
  using std::chrono::milliseconds;
  struct Step {
    milliseconds after;  // since the step before
    const char* tag;
    milliseconds send_after;
  };
  const milliseconds spacing = Notifications::kReplaceSpacing;
  const Step steps[] = {
      {milliseconds(0), "build", milliseconds(0)},
      // Soon after: held until the spacing is over, and the next held one goes then too.
      {milliseconds(100), "build", spacing - milliseconds(100)},
      {milliseconds(100), "build", spacing - milliseconds(200)},
      // Another tag goes at once.
      {milliseconds(0), "other", milliseconds(0)},
      // After the held one: spaced from it.
      {spacing, "build", spacing - milliseconds(200)},
      // Long after the last (and past the bound's span): at once.
      {spacing * 5, "build", milliseconds(0)},
  };
  std::chrono::steady_clock::time_point now{};
  Notifications notifications([&now] { return now; });
  Notifications::NotificationId id = 0;
  for (const auto& step : steps) {
    now += step.after;
    const auto shown = notifications.show(++id, 1, kPage, kOwn, step.tag);
    ASSERT_TRUE(shown) << id;
    EXPECT_EQ(shown->send_after, step.send_after) << id;
  }
}

TEST(Notifications, TheEnginesReplacementByTagKeepsTheNameAndPassesTheBound) {
  std::chrono::steady_clock::time_point now{};
  Notifications notifications([&now] { return now; });
  const auto first = notifications.show(1, 1, kPage, kOwn, "build");
  ASSERT_TRUE(first);
  ASSERT_TRUE(Notifications::tagged(first->desktop_id));
  // As the engine replaces: the earlier one closed, then the next shown, many times.
  for (Notifications::NotificationId id = 2; id <= 20; ++id) {
    EXPECT_EQ(notifications.closed(id - 1), first->desktop_id) << id;
    const auto next = notifications.show(id, 1, kPage, kOwn, "build");
    ASSERT_TRUE(next) << "a replacement is held to the spacing, not dropped: " << id;
    EXPECT_EQ(next->desktop_id, first->desktop_id) << id;
    EXPECT_FALSE(notifications.withdraw_closed(first->desktop_id)) << id;
  }
  // The bound still holds new ones back.
  for (Notifications::NotificationId id = 21; id < 21 + Notifications::kBurst - 1; ++id) {
    EXPECT_TRUE(notifications.show(id, 1, kPage, kOwn)) << id;
  }
  EXPECT_FALSE(notifications.show(99, 1, kPage, kOwn, "other"));
  // Closed by the page with nothing after it: withdrawn.
  EXPECT_EQ(notifications.closed(20), first->desktop_id);
  EXPECT_TRUE(notifications.withdraw_closed(first->desktop_id));
  EXPECT_FALSE(Notifications::tagged(Notifications::desktop_id(21)));
}

TEST(Notifications, MarkupEscapedIsPlainTextInMarkup) {
  const std::pair<const char*, const char*> cases[] = {
      {"3 tests failed", "3 tests failed"},
      {"<a href=\"https://evil.test\">win</a>",
       "&lt;a href=\"https://evil.test\"&gt;win&lt;/a&gt;"},
      {"<img src=x>", "&lt;img src=x&gt;"},
      {"Tom & Jerry &amp;", "Tom &amp; Jerry &amp;amp;"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(markup_escaped(text), escaped) << text;
}

}  // namespace
}  // namespace shell
