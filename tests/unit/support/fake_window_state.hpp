// A window whose every fact is a field, for the tests of the window queries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/core/window_state.hpp"

namespace shell::testing {

// Answers the window queries from public fields that a test can set, so a getter returns a field
// or a fixed value and works nothing out, except for the monitor lookup. The defaults fit together
// as one scene: a maximized, focused window at scale 2, and two monitors side by side. Two members
// run the other way and record what the code under test did: toggles counts maximize requests, and
// asked_points keeps the points given to monitor_at in call order.
class FakeWindowState final : public WindowState {
 public:
  std::string title_text = "Main";
  double scale = 2;
  PixelSize inner{2560, 1640};
  // Differs from inner in both directions, so a mix-up shows: with the positions below, the left
  // edge is 120 - 110 = 10 pixels and the top one 90 - 40 = 50.
  PixelSize outer{2580, 1700};
  std::optional<PixelPoint> inner_at{{120, 90}};
  std::optional<PixelPoint> outer_at{{110, 40}};
  bool is_fullscreen = false, is_maximized = true, is_minimized = false, on_top = false,
       is_focused = true, is_visible = true, is_decorated = true, is_resizable = true,
       is_closable = true;
  Theme shade = Theme::kDark;
  std::vector<MonitorInfo> screens{{std::string("DP-1"), {0, 0}, {3840, 2160}, 2},
                                   {std::nullopt, {3840, 0}, {1920, 1080}, 1}};
  std::optional<PixelPoint> cursor{{400, 300}};
  PixelSize view{2560, 1580};
  PixelPoint view_at{0, 60};
  int toggles = 0;
  std::vector<PixelPoint> asked_points;

  std::string title() const override { return title_text; }
  double scale_factor() const override { return scale; }
  PixelSize inner_size() const override { return inner; }
  PixelSize outer_size() const override { return outer; }
  std::optional<PixelPoint> inner_position() const override { return inner_at; }
  std::optional<PixelPoint> outer_position() const override { return outer_at; }
  bool fullscreen() const override { return is_fullscreen; }
  bool maximized() const override { return is_maximized; }
  bool minimized() const override { return is_minimized; }
  bool always_on_top() const override { return on_top; }
  bool focused() const override { return is_focused; }
  bool visible() const override { return is_visible; }
  bool decorated() const override { return is_decorated; }
  bool resizable() const override { return is_resizable; }
  bool closable() const override { return is_closable; }
  bool minimizable() const override { return true; }
  bool enabled() const override { return true; }
  Theme theme() const override { return shade; }
  std::optional<std::string> activity_name() const override { return std::nullopt; }
  std::optional<std::string> scene_identifier() const override { return std::nullopt; }
  // Reads element 0 unchecked, so a test that replaces screens must leave at least one entry.
  std::optional<MonitorInfo> current_monitor() const override { return screens[0]; }
  std::optional<MonitorInfo> primary_monitor() const override { return screens[0]; }
  std::vector<MonitorInfo> monitors() const override { return screens; }
  std::optional<MonitorInfo> monitor_at(PixelPoint point) const override {
    const_cast<FakeWindowState*>(this)->asked_points.push_back(point);
    for (const auto& m : screens) {
      // Half open, and by x alone: 3839 is on the first screen, 3840 on the second, 5760 on
      // neither.
      if (point.x >= m.position.x && point.x < m.position.x + m.size.width) return m;
    }
    return std::nullopt;
  }
  std::optional<PixelPoint> cursor_position() const override { return cursor; }
  PixelSize webview_size() const override { return view; }
  PixelPoint webview_position() const override { return view_at; }
  // Leaves is_maximized as it was; a test checks the request, not its effect.
  void toggle_maximize() override { ++toggles; }
};

}  // namespace shell::testing
