#include "shell/core/notifications.hpp"

#include <gtest/gtest.h>

#include <optional>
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
    EXPECT_EQ(notifications.show(1, 1, c.page, c.own), c.shown) << c.page;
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

}  // namespace
}  // namespace shell
