// Describing a window, and placing it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/gesture_launches.hpp"
#include "shell/core/unkept_load.hpp"
#include "url/url.hpp"

namespace shell {

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Who asks for a navigation, as far as the window can tell (decide_navigation says
// how).
struct NavigationAsker {
  bool user_gesture = false;  // a click or a key of the user's started it
  // The asking page is of the window's own origin, or the application asked.
  bool own_page = false;
  // What the window's user gestures may still launch (null: the window bounds none).
  GestureLaunches* gestures = nullptr;

  // Whether the user's gesture asks for launching `uri` and may: one launch per
  // gesture, whatever launches it (the browser, the mail or phone program); taking
  // it spends the gesture's launch.
  bool take_user_launch(std::string_view uri) const {
    return user_gesture && (gestures == nullptr || gestures->take(uri));
  }
};

// Asked about every navigation and new-window request of every frame; false
// cancels it.
using NavigationCallback = std::function<bool(const url::Url&, const NavigationAsker&)>;

struct WindowDescription {
  std::string label;
  std::string title;
  Size inner_size{800, 600};           // logical units
  std::optional<Size> min_inner_size;  // logical units
  std::optional<Size> max_inner_size;
  bool resizable = true;
  bool centered = false;
  std::optional<url::Url> start;
  std::vector<std::string> initialization_scripts;  // main frame, document start
  NavigationCallback on_navigation;
  // Pages of this origin shown in the window's main frame may save downloads and
  // ask the user for permissions; every other page and frame may not. Empty: none.
  std::string own_origin;
  // Addresses holding a secret: the engine's own loads of them (a reload, a step
  // through the history) go again as unkept as a hand-back (unkept_load.hpp).
  SecretAddress holds_secret;
};

// A rectangle in device pixels.
struct PixelRect {
  long x = 0;
  long y = 0;
  long width = 0;
  long height = 0;
};

// Where a window of `inner` logical size goes to be centred in `work_area` (device
// pixels) on a display of `scale`: the size is clamped to the limits, converted to
// pixels and rounded, the offsets halved toward zero, and the corner converted back
// to logical units.
Point centred_position(const PixelRect& work_area, double scale, Size inner,
                       std::optional<Size> min, std::optional<Size> max);

}  // namespace shell
