/*
 * Checks the text and the key for leaving full screen, which depend on whether the window or the
 * page asked for it.
 */
#include "shell/core/full_screen.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(FullScreen, HintNamesTheKeyThatLeaves) {
  EXPECT_EQ(full_screen_hint(FullScreenCause::kWindow), "Press F11 to leave full screen");
  EXPECT_EQ(full_screen_hint(FullScreenCause::kPage), "Press Esc to leave full screen");
}

// With a page's full screen, Esc is left to the page's side, so the window must not act on it.
TEST(FullScreen, EscapeLeavesOnlyTheWindowsOwnFullScreen) {
  EXPECT_TRUE(escape_leaves_full_screen(true, FullScreenCause::kWindow));
  EXPECT_FALSE(escape_leaves_full_screen(true, FullScreenCause::kPage));
  EXPECT_FALSE(escape_leaves_full_screen(false, FullScreenCause::kWindow));
  EXPECT_FALSE(escape_leaves_full_screen(false, FullScreenCause::kPage));
}

}  // namespace
}  // namespace shell
