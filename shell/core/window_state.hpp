// What a page may ask about its window and web view (the window and webview groups'
// state queries), each query named once, and the typed facts a backend reports for
// them. The core turns the facts into the answers pages get, so every backend answers
// the same way; a backend only fills in WindowState.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/result.hpp"

namespace shell {

enum class WindowQuery {
  kActivityName,
  kAvailableMonitors,
  kCurrentMonitor,
  kCursorPosition,
  kGetAllWindows,
  kInnerPosition,
  kInnerSize,
  kToggleMaximize,
  kIsAlwaysOnTop,
  kIsClosable,
  kIsDecorated,
  kIsEnabled,
  kIsFocused,
  kIsFullscreen,
  kIsMaximizable,
  kIsMaximized,
  kIsMinimizable,
  kIsMinimized,
  kIsResizable,
  kIsVisible,
  kMonitorFromPoint,
  kOuterPosition,
  kOuterSize,
  kPrimaryMonitor,
  kScaleFactor,
  kSceneIdentifier,
  kTheme,
  kTitle,
  kGetAllWebviews,
  kWebviewPosition,
  kWebviewSize,
};

struct WindowQueryName {
  std::string_view command;  // "plugin:<group>|<operation>"
  WindowQuery query;
};
// Every query with its command identifier.
std::span<const WindowQueryName> window_queries();

// Device pixels.
struct PixelPoint {
  long x = 0;
  long y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
struct PixelSize {
  long width = 0;
  long height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct MonitorInfo {
  std::optional<std::string> name;
  PixelPoint position;
  PixelSize size;
  double scale = 1;
};

enum class Theme { kLight, kDark };

// The facts of one window and its web view, in device pixels. Main thread only.
// Where a window is on the screen, and where the pointer is, may be unknown: a
// Wayland compositor tells no client either, and a window not yet shown has no place.
class WindowState {
 public:
  virtual ~WindowState() = default;

  virtual std::string title() const = 0;
  virtual double scale_factor() const = 0;
  virtual PixelSize inner_size() const = 0;
  virtual PixelSize outer_size() const = 0;  // with the decorations
  virtual std::optional<PixelPoint> inner_position() const = 0;
  virtual std::optional<PixelPoint> outer_position() const = 0;
  virtual bool fullscreen() const = 0;
  virtual bool maximized() const = 0;
  virtual bool minimized() const = 0;
  virtual bool always_on_top() const = 0;
  virtual bool focused() const = 0;
  virtual bool visible() const = 0;
  virtual bool decorated() const = 0;
  virtual bool resizable() const = 0;
  virtual bool closable() const = 0;
  virtual bool minimizable() const = 0;
  virtual bool enabled() const = 0;
  virtual Theme theme() const = 0;
  // The platform's notion of an activity or scene, where it has one.
  virtual std::optional<std::string> activity_name() const = 0;
  virtual std::optional<std::string> scene_identifier() const = 0;
  virtual std::optional<MonitorInfo> current_monitor() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> monitor_at(PixelPoint point) const = 0;
  virtual std::optional<PixelPoint> cursor_position() const = 0;
  virtual PixelSize webview_size() const = 0;
  virtual PixelPoint webview_position() const = 0;  // within the window
  // Maximises the window, or restores it when it is maximised.
  virtual void toggle_maximize() = 0;
};

// The answer a page gets for `query` about `window`; `labels` are the labels of every
// open window (each holds one web view of the same label).
Result<nlohmann::json> answer_window_query(WindowQuery query, WindowState& window,
                                           const std::vector<std::string>& labels,
                                           const nlohmann::json& args);

}  // namespace shell
