/*
 * Decides whether a key press goes to the window or to the page first, and which mouse buttons
 * step through the history. window_first_keys() turns accelerator texts into WindowKey values
 * through parse_accelerator(), and key_order() compares each press with such a list.
 */
#include "shell/core/key_routing.hpp"

#include <algorithm>
#include <array>
#include <utility>


namespace shell {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Ignores case for ASCII letters only; names of different length are never equal.
bool same_key(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

struct ModifierName {
  std::string_view name;
  bool KeyModifiers::*flag;
};

constexpr std::array kModifierNames{
    ModifierName{"<Primary>", &KeyModifiers::control},
    ModifierName{"<Control>", &KeyModifiers::control},
    ModifierName{"<Alt>", &KeyModifiers::alt},
    ModifierName{"<Shift>", &KeyModifiers::shift},
};

}  // namespace

std::optional<WindowKey> parse_accelerator(std::string_view text) {
  WindowKey parsed;
  while (text.starts_with('<')) {
    // Each name includes its closing bracket, so no name is a prefix of another.
    // "<Primary><Shift>w" sets control and shift and leaves "w"; an unknown modifier rejects the
    // whole text.
    const auto* modifier = std::ranges::find_if(
        kModifierNames, [&](const ModifierName& m) { return text.starts_with(m.name); });
    if (modifier == kModifierNames.end()) return std::nullopt;
    parsed.modifiers.*modifier->flag = true;
    text.remove_prefix(modifier->name.size());
  }
  if (text.empty() || text.find_first_of("<>") != std::string_view::npos) return std::nullopt;
  parsed.key = std::string(text);
  return parsed;
}

std::vector<WindowKey> window_first_keys(std::span<const std::string> accelerators) {
  std::vector<WindowKey> parsed;
  for (const auto& text : accelerators) {
    // A text that does not parse is dropped, so the result may be shorter than the input.
    if (auto key = parse_accelerator(text)) parsed.push_back(std::move(*key));
  }
  return parsed;
}

KeyOrder key_order(const KeyPress& press, std::span<const WindowKey> window_first) {
  // A page that stopped answering would hold every shortcut; Close and Quit must still
  // work then.
  if (!press.page_responsive) return KeyOrder::kWindowFirst;
  const bool window_key = std::ranges::any_of(window_first, [&](const WindowKey& k) {
    // The modifiers must match exactly: a press with Shift held as well is not the same shortcut.
    return k.modifiers == press.modifiers && same_key(k.key, press.key);
  });
  return window_key ? KeyOrder::kWindowFirst : KeyOrder::kPageFirst;
}

MouseNavigation mouse_button_navigation(unsigned button) {
  switch (button) {
    case 8:
      return MouseNavigation::kBack;
    case 9:
      return MouseNavigation::kForward;
    default:
      return MouseNavigation::kNone;
  }
}

}  // namespace shell
