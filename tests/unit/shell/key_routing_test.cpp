/*
 * Checks who gets a key press first, the window or the page. Accelerator texts from the menu are
 * parsed into keys, those that parse form the window's list, and key_order compares each press
 * with that list. Mouse buttons have a small mapping of their own.
 */
#include "shell/core/key_routing.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>


namespace shell {
namespace {

constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kControl{.control = true};

// Modifiers in angle brackets come first and one key name must follow. <Primary> means the same as
// <Control>; an unknown modifier, an unclosed bracket or a missing key refuses the whole text.
TEST(ParseAccelerator, ReadsTheLinuxMenuSyntax) {
  struct Case {
    const char* text;
    std::optional<WindowKey> expected;
  };
  const Case cases[] = {
      {"<Alt>Left", WindowKey{"Left", kAlt}},
      {"<Primary>w", WindowKey{"w", kControl}},
      {"<Control><Shift>t", WindowKey{"t", {.shift = true, .control = true}}},
      {"<Primary><Alt>i", WindowKey{"i", {.control = true, .alt = true}}},
      {"F11", WindowKey{"F11", {}}},
      {"", std::nullopt},
      {"<Alt>", std::nullopt},
      {"<Alt", std::nullopt},
      {"<Super>x", std::nullopt},
      {"a<Alt>b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_accelerator(c.text), c.expected) << c.text;
}

// Back and Forward, as the Linux menu names them.
const std::vector<std::string> kBackForward = {"<Alt>Left", "<Alt>Right"};

// An accelerator that does not parse is left out, and the others keep their order.
TEST(WindowFirstKeys, AreTheAcceleratorsThatParse) {
  EXPECT_EQ(window_first_keys(kBackForward),
            (std::vector<WindowKey>{{"Left", kAlt}, {"Right", kAlt}}));
  const std::vector<std::string> mixed = {"<Alt>Left", "<Super>x", "F11"};
  EXPECT_EQ(window_first_keys(mixed), (std::vector<WindowKey>{{"Left", kAlt}, {"F11", {}}}));
}

// The third value of a press says whether the page answers; when it does not, the window takes
// even a plain key. Otherwise the modifiers must match exactly, so Alt+Shift+Left stays with the
// page although Alt+Left does not.
TEST(KeyOrder, ThePageGoesFirstExceptForBackForwardAndAPageThatDoesNotAnswer) {
  struct Case {
    const char* what;
    KeyPress press;
    KeyOrder expected;
  };
  using O = KeyOrder;
  const Case cases[] = {
      {"Alt+Left", {"Left", kAlt, true}, O::kWindowFirst},
      {"Alt+Right", {"Right", kAlt, true}, O::kWindowFirst},
      {"the key's case does not matter", {"left", kAlt, true}, O::kWindowFirst},
      {"Alt+Up scrolls the page", {"Up", kAlt, true}, O::kPageFirst},
      {"plain Left", {"Left", {}, true}, O::kPageFirst},
      {"Ctrl+Left", {"Left", kControl, true}, O::kPageFirst},
      {"Alt+Shift+Left", {"Left", {.shift = true, .alt = true}, true}, O::kPageFirst},
      {"Alt+Super+Left", {"Left", {.alt = true, .other = true}, true}, O::kPageFirst},
      {"Ctrl+W to a page that answers", {"w", kControl, true}, O::kPageFirst},
      {"Ctrl+W to a page that does not answer", {"w", kControl, false}, O::kWindowFirst},
      {"any key to a page that does not answer", {"a", {}, false}, O::kWindowFirst},
      {"a key with no name", {"", {}, true}, O::kPageFirst},
  };
  const auto window_first = window_first_keys(kBackForward);
  for (const auto& c : cases) EXPECT_EQ(key_order(c.press, window_first), c.expected) << c.what;
}

// On Linux desktops 8 and 9 are the usual numbers of the side buttons; the neighbouring 10 must do
// nothing.
TEST(MouseButtonNavigation, SideButtonsWalkTheHistory) {
  struct Case {
    unsigned button;
    MouseNavigation expected;
  };
  const Case cases[] = {
      {8, MouseNavigation::kBack}, {9, MouseNavigation::kForward}, {1, MouseNavigation::kNone},
      {2, MouseNavigation::kNone}, {3, MouseNavigation::kNone},    {10, MouseNavigation::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(mouse_button_navigation(c.button), c.expected) << c.button;
}

}  // namespace
}  // namespace shell
