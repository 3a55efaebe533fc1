// The page gets the first refusal on every key press, as in browsers: the window's
// accelerators (the menu's shortcuts) act only on keys the page leaves alone. A few keys
// go to the window first, and every key does while the page's process does not answer.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The modifiers held with a key. `other` is any further one (Super, Hyper, Meta); no
// window-first key has it.
struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool other = false;
  friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

struct KeyPress {
  // The key's name as the platform's key names have it ("Left", "w"); its case is
  // ignored, so a shifted letter is the letter.
  std::string_view key;
  KeyModifiers modifiers;
  bool page_responsive = true;
};

enum class KeyOrder { kPageFirst, kWindowFirst };

struct WindowKey {
  std::string key;
  KeyModifiers modifiers;
  friend bool operator==(const WindowKey&, const WindowKey&) = default;
};

// `window_first`: the keys the window acts on before its page sees them.
KeyOrder key_order(const KeyPress& press, std::span<const WindowKey> window_first);

// A key in the accelerator syntax of the Linux menu ("<Alt>Left", "<Primary>w"), with
// <Primary> as Control, as on Linux desktops; nullopt for a text it does not write.
std::optional<WindowKey> parse_accelerator(std::string_view text);

// The keys of `accelerators` (in the accelerator syntax above) that parse; the
// backend passes its menu's keys that go before the page.
std::vector<WindowKey> window_first_keys(std::span<const std::string> accelerators);

// The mouse's side buttons walk the history: X numbers them 8 (back) and 9 (forward).
enum class MouseNavigation { kNone, kBack, kForward };
MouseNavigation mouse_button_navigation(unsigned button);

}  // namespace shell
