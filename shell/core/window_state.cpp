/*
 * Answers a page's questions about its window by turning the backend's typed facts into JSON. A
 * table pairs each command string with a WindowQuery, and one switch maps that value to a
 * WindowState call and a small helper that shapes the result. Nothing is cached: each answer is
 * read from the window at the time of the call. An absent fact becomes either null or an error,
 * depending on the query, and one of the queries also changes the window.
 */
#include "shell/core/window_state.hpp"

namespace shell {
namespace {

using Json = nlohmann::json;

// Nothing ties this table to the switch in answer_window_query: a new query needs its row here as
// well as its case there. The part before the bar is the command's group, so the web view's
// queries stand under a different prefix from the window's.
constexpr WindowQueryName kQueries[] = {
    {"plugin:window|activity_name", WindowQuery::kActivityName},
    {"plugin:window|available_monitors", WindowQuery::kAvailableMonitors},
    {"plugin:window|current_monitor", WindowQuery::kCurrentMonitor},
    {"plugin:window|cursor_position", WindowQuery::kCursorPosition},
    {"plugin:window|get_all_windows", WindowQuery::kGetAllWindows},
    {"plugin:window|inner_position", WindowQuery::kInnerPosition},
    {"plugin:window|inner_size", WindowQuery::kInnerSize},
    {"plugin:window|internal_toggle_maximize", WindowQuery::kToggleMaximize},
    {"plugin:window|is_always_on_top", WindowQuery::kIsAlwaysOnTop},
    {"plugin:window|is_closable", WindowQuery::kIsClosable},
    {"plugin:window|is_decorated", WindowQuery::kIsDecorated},
    {"plugin:window|is_enabled", WindowQuery::kIsEnabled},
    {"plugin:window|is_focused", WindowQuery::kIsFocused},
    {"plugin:window|is_fullscreen", WindowQuery::kIsFullscreen},
    {"plugin:window|is_maximizable", WindowQuery::kIsMaximizable},
    {"plugin:window|is_maximized", WindowQuery::kIsMaximized},
    {"plugin:window|is_minimizable", WindowQuery::kIsMinimizable},
    {"plugin:window|is_minimized", WindowQuery::kIsMinimized},
    {"plugin:window|is_resizable", WindowQuery::kIsResizable},
    {"plugin:window|is_visible", WindowQuery::kIsVisible},
    {"plugin:window|monitor_from_point", WindowQuery::kMonitorFromPoint},
    {"plugin:window|outer_position", WindowQuery::kOuterPosition},
    {"plugin:window|outer_size", WindowQuery::kOuterSize},
    {"plugin:window|primary_monitor", WindowQuery::kPrimaryMonitor},
    {"plugin:window|scale_factor", WindowQuery::kScaleFactor},
    {"plugin:window|scene_identifier", WindowQuery::kSceneIdentifier},
    {"plugin:window|theme", WindowQuery::kTheme},
    {"plugin:window|title", WindowQuery::kTitle},
    {"plugin:webview|get_all_webviews", WindowQuery::kGetAllWebviews},
    {"plugin:webview|webview_position", WindowQuery::kWebviewPosition},
    {"plugin:webview|webview_size", WindowQuery::kWebviewSize},
};

// The nested braces build an object because each inner pair starts with a string: a size of 800 by
// 600 becomes {"width": 800, "height": 600}.
Json size_json(PixelSize size) { return Json{{"width", size.width}, {"height", size.height}}; }
Json point_json(PixelPoint point) { return Json{{"x", point.x}, {"y", point.y}}; }

// No monitor gives JSON null, which is an answer and not an error. A monitor without a name still
// gives the whole object, with null under "name".
Json monitor_json(const std::optional<MonitorInfo>& monitor) {
  if (!monitor) return Json();
  return Json{{"name", monitor->name ? Json(*monitor->name) : Json()},
              {"position", point_json(monitor->position)},
              {"size", size_json(monitor->size)},
              {"scaleFactor", monitor->scale}};
}

// A position the window system does not tell is refused with a reason, as a page's
// call for something this desktop cannot answer is; a made-up (0, 0) would be taken
// for a real place.
Result<Json> position_json(const std::optional<PixelPoint>& point, std::string_view what) {
  // `what` starts the sentence the page reads, as in "the window's position is not known: the
  // window system does not tell it".
  if (!point) return Error{std::string(what) + " is not known: the window system does not tell it"};
  return point_json(*point);
}

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

Result<Json> monitor_from_point(const WindowState& window, const Json& args) {
  const auto x = args.find("x");
  const auto y = args.find("y");
  // The lookups are compared with end() before they are read, so a missing coordinate ends here.
  // Arguments that are not an object end here too, since find() then gives end().
  if (x == args.end() || y == args.end() || !x->is_number() || !y->is_number()) {
    return Error{"monitor_from_point needs numeric \"x\" and \"y\""};
  }
  // Fractions are cut toward zero, as device pixels are whole: x = 1919.9 asks about column 1919.
  // A point on no monitor is answered with null, while bad arguments are an error.
  return monitor_json(
      window.monitor_at(PixelPoint{static_cast<long>(x->get<double>()),
                                   static_cast<long>(y->get<double>())}));
}

}  // namespace

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const WindowQueryName> window_queries() { return kQueries; }

Result<nlohmann::json> answer_window_query(WindowQuery query, WindowState& window,
                                           const std::vector<std::string>& labels,
                                           const nlohmann::json& args) {
  // No default: a query added to the enum without an answer does not compile.
  switch (query) {
    case WindowQuery::kActivityName: return optional_text(window.activity_name());
    case WindowQuery::kSceneIdentifier: return optional_text(window.scene_identifier());
    case WindowQuery::kAvailableMonitors: {
      // Starts as an array and not as a default null, so that a window system reporting no
      // monitors gives the page [].
      Json list = Json::array();
      for (const auto& monitor : window.monitors()) list.push_back(monitor_json(monitor));
      return list;
    }
    case WindowQuery::kCurrentMonitor: return monitor_json(window.current_monitor());
    case WindowQuery::kPrimaryMonitor: return monitor_json(window.primary_monitor());
    case WindowQuery::kMonitorFromPoint: return monitor_from_point(window, args);
    case WindowQuery::kCursorPosition:
      return position_json(window.cursor_position(), "the pointer's position");
    case WindowQuery::kGetAllWindows:
    // Both queries share one answer, the labels as an array of strings in the order the caller
    // passed them.
    case WindowQuery::kGetAllWebviews: return Json(labels);
    case WindowQuery::kInnerPosition:
      return position_json(window.inner_position(), "the window's position");
    case WindowQuery::kOuterPosition:
      return position_json(window.outer_position(), "the window's position");
    case WindowQuery::kInnerSize: return size_json(window.inner_size());
    case WindowQuery::kOuterSize: return size_json(window.outer_size());
    // The reason `window` is not const: this case acts on it. A window that cannot be resized is
    // left as it is, even when already maximised, and the page gets null either way.
    case WindowQuery::kToggleMaximize:
      if (window.resizable()) window.toggle_maximize();
      return Json();
    case WindowQuery::kIsAlwaysOnTop: return Json(window.always_on_top());
    case WindowQuery::kIsClosable: return Json(window.closable());
    case WindowQuery::kIsDecorated: return Json(window.decorated());
    case WindowQuery::kIsEnabled: return Json(window.enabled());
    case WindowQuery::kIsFocused: return Json(window.focused());
    case WindowQuery::kIsFullscreen: return Json(window.fullscreen());
    // Maximizable is answered from the same fact that guards the toggle above, so a page told
    // false here finds that the toggle does nothing.
    case WindowQuery::kIsMaximizable:
    case WindowQuery::kIsResizable: return Json(window.resizable());
    case WindowQuery::kIsMaximized: return Json(window.maximized());
    case WindowQuery::kIsMinimizable: return Json(window.minimizable());
    case WindowQuery::kIsMinimized: return Json(window.minimized());
    case WindowQuery::kIsVisible: return Json(window.visible());
    case WindowQuery::kScaleFactor: return Json(window.scale_factor());
    case WindowQuery::kTheme: return Json(window.theme() == Theme::kDark ? "dark" : "light");
    case WindowQuery::kTitle: return Json(window.title());
    // Unlike the window's own position this one is always known, being measured within the window,
    // so it needs no error path.
    case WindowQuery::kWebviewPosition: return point_json(window.webview_position());
    case WindowQuery::kWebviewSize: return size_json(window.webview_size());
  }
  // Reached only when `query` holds a number that is none of the enumerators, as a cast could
  // make; each named case has returned by now.
  return Error{"unknown window query"};
}

}  // namespace shell
