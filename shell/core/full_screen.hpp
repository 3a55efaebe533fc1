// Full screen shows only the page: the menu bar goes while the window is full screen,
// and a short hint on entering names the key that leaves.
#pragma once

#include <string>

namespace shell {

enum class FullScreenCause {
  kWindow,  // F11 or View → Toggle Full Screen
  kPage,    // the page's own requestFullscreen
};

// How long the hint stays, in milliseconds.
inline constexpr unsigned kFullScreenHintMs = 3000;

// The hint shown on entering.
std::string full_screen_hint(FullScreenCause cause);

// Whether Escape, left alone by the page, leaves full screen here. A page's own full
// screen is left by the engine itself on Escape.
bool escape_leaves_full_screen(bool full_screen, FullScreenCause cause);

}  // namespace shell
