/*
 * Words the hint for leaving full screen and decides whether Escape is handled here, both by what
 * caused the full screen.
 */
#include "shell/core/full_screen.hpp"

#include "shell/core/translate.hpp"

namespace shell {

std::string full_screen_hint(FullScreenCause cause) {
  switch (cause) {
    case FullScreenCause::kWindow:
      return tr("Press F11 to leave full screen");
    case FullScreenCause::kPage:
      return tr("Press Esc to leave full screen");
  }
  return {};
}

bool escape_leaves_full_screen(bool full_screen, FullScreenCause cause) {
  return full_screen && cause == FullScreenCause::kWindow;
}

}  // namespace shell
