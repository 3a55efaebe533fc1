// A GTK window and its web view as the window queries see them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/window_state.hpp"

namespace shell::gtk {

class GtkWindowState final : public WindowState {
 public:
  // Both outlive this object (it is a member of their window).
  GtkWindowState(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {}

  std::string title() const override;
  double scale_factor() const override;
  PixelSize inner_size() const override;
  PixelSize outer_size() const override;
  // Unknown on Wayland, and before the window is realised.
  std::optional<PixelPoint> inner_position() const override;
  std::optional<PixelPoint> outer_position() const override;
  bool fullscreen() const override { return has_state(GDK_WINDOW_STATE_FULLSCREEN); }
  bool maximized() const override { return has_state(GDK_WINDOW_STATE_MAXIMIZED); }
  bool minimized() const override { return has_state(GDK_WINDOW_STATE_ICONIFIED); }
  bool always_on_top() const override { return has_state(GDK_WINDOW_STATE_ABOVE); }
  bool focused() const override;
  bool visible() const override;
  bool decorated() const override;
  bool resizable() const override;
  bool closable() const override;
  bool minimizable() const override { return true; }
  bool enabled() const override { return true; }
  Theme theme() const override;
  // Linux has neither notion.
  std::optional<std::string> activity_name() const override { return std::nullopt; }
  std::optional<std::string> scene_identifier() const override { return std::nullopt; }
  std::optional<MonitorInfo> current_monitor() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> monitor_at(PixelPoint point) const override;
  std::optional<PixelPoint> cursor_position() const override;  // unknown on Wayland
  PixelSize webview_size() const override;
  PixelPoint webview_position() const override;
  void toggle_maximize() override;

 private:
  bool has_state(GdkWindowState flag) const;
  GdkWindow* surface() const;  // null before the window is realised
  int scale() const;
  GdkDisplay* display() const;
  // Whether the window system tells where windows and the pointer are on the screen.
  bool tells_positions() const;

  GtkWindow* window_;
  WebKitWebView* view_;
};

// Maximises the window, or restores it when it is maximised.
void toggle_maximized(GtkWindow* window);

}  // namespace shell::gtk
