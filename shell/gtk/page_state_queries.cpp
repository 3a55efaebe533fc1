/*
 * Answers window and webview commands with JSON read from GTK and GDK. page_state_query finds the
 * command's function in one table, gathers the target, arguments and window facts into a Scene,
 * and calls the function with it. GTK and GDK measure in logical pixels, so sizes and positions
 * are multiplied by a scale factor on the way out, and a point in the arguments is divided by it
 * on the way in. Before the window is realised there is no GDK window, and each query that uses
 * one has a fallback for that.
 */
#include "shell/gtk/page_state_queries.hpp"

#include <map>
#include <string>

namespace shell::gtk {
namespace {

using Json = nlohmann::json;

// What one query sees: the target and what every query needs of GDK.
struct Scene {
  // Held by reference, as args is, so a Scene must not outlive the call that builds it.
  const QueriedWindow& target;
  const Json& args;
  GdkDisplay* display;
  GdkWindow* gdk;  // null before the window is realised
  int scale;
  GdkWindowState state;
};

using Query = Result<Json> (*)(const Scene&);

// A null monitor becomes JSON null, and a missing model makes just the name null. The monitor's
// own scale is used here, not the window's: x 1920 and width 1280 at scale 2 become 3840 and 2560.
Json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return Json();
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return Json{{"name", model != nullptr ? Json(model) : Json()},
              {"position", {{"x", geometry.x * scale}, {"y", geometry.y * scale}}},
              {"size", {{"width", geometry.width * scale}, {"height", geometry.height * scale}}},
              {"scaleFactor", scale}};
}

Json size_json(int width, int height, int scale) {
  return Json{{"width", width * scale}, {"height", height * scale}};
}

Json position_json(int x, int y, int scale) { return Json{{"x", x * scale}, {"y", y * scale}}; }

// The window with its decorations, in logical pixels.
GdkRectangle frame_of(GdkWindow* gdk) {
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  return frame;
}

// No flags before the window is realised, so each has_state query answers false then.
GdkWindowState state_of(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

// The flag is a template argument so that each use is a plain function, which fits the table's
// Query pointer.
template <GdkWindowState kFlag>
Result<Json> has_state(const Scene& s) {
  return Json((s.state & kFlag) != 0);
}

Result<Json> always(const Scene&) { return Json(true); }
Result<Json> nothing(const Scene&) { return Json(); }  // Linux has no such notion

Result<Json> title(const Scene& s) {
  // The title is null while none is set, and a JSON string cannot be built from a null pointer.
  const char* text = gtk_window_get_title(s.target.window);
  return Json(text != nullptr ? text : "");
}

// Asks GTK rather than GDK, so it also has an answer before the window is realised; outer_size
// falls back on it then. At scale 2, 800 by 600 is answered as 1600 by 1200.
Result<Json> inner_size(const Scene& s) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(s.target.window, &width, &height);
  return size_json(width, height, s.scale);
}

Result<Json> outer_size(const Scene& s) {
  if (s.gdk == nullptr) return inner_size(s);
  const GdkRectangle frame = frame_of(s.gdk);
  return size_json(frame.width, frame.height, s.scale);
}

Result<Json> inner_position(const Scene& s) {
  int x = 0;
  int y = 0;
  // Gives the position on the screen; x and y stay 0 when there is no GDK window yet.
  if (s.gdk != nullptr) gdk_window_get_origin(s.gdk, &x, &y);
  return position_json(x, y, s.scale);
}

Result<Json> outer_position(const Scene& s) {
  if (s.gdk == nullptr) return position_json(0, 0, s.scale);
  const GdkRectangle frame = frame_of(s.gdk);
  return position_json(frame.x, frame.y, s.scale);
}

Result<Json> resizable(const Scene& s) {
  return Json(gtk_window_get_resizable(s.target.window) == TRUE);
}

// Reads the application-wide preference, so the answer does not depend on the window, and the name
// of the theme in use plays no part.
Result<Json> theme(const Scene&) {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return Json(dark ? "dark" : "light");
}

// Null before the window is realised, as it is on no monitor yet.
Result<Json> current_monitor(const Scene& s) {
  return monitor_json(s.gdk != nullptr ? gdk_display_get_monitor_at_window(s.display, s.gdk)
                                       : nullptr);
}

Result<Json> available_monitors(const Scene& s) {
  Json list = Json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(s.display); ++i) {
    list.push_back(monitor_json(gdk_display_get_monitor(s.display, i)));
  }
  return list;
}

Result<Json> monitor_from_point(const Scene& s) {
  // find gives end() for a value that is not an object, so null or array arguments are refused
  // just as a missing key is.
  auto x = s.args.find("x");
  auto y = s.args.find("y");
  if (x == s.args.end() || y == s.args.end() || !x->is_number() || !y->is_number()) {
    return Error{"monitor_from_point needs numeric \"x\" and \"y\""};
  }
  // Fractions are cut before the division: at scale 2, an x of 3841.7 becomes 3841 and then 1920.
  // For a point outside the monitors GDK picks one close to it.
  return monitor_json(gdk_display_get_monitor_at_point(s.display, x->get<int>() / s.scale,
                                                       y->get<int>() / s.scale));
}

Result<Json> cursor_position(const Scene& s) {
  GdkSeat* seat = gdk_display_get_default_seat(s.display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  int x = 0;
  int y = 0;
  // The position counts from the screen's corner, not the window's; without a seat or pointer it
  // stays 0, 0.
  if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
  return position_json(x, y, s.scale);
}

Result<Json> toggle_maximize(const Scene& s) {
  // A window of fixed size is left alone, and the page still gets null rather than an error.
  // toggle_maximized itself makes no such check.
  if (gtk_window_get_resizable(s.target.window)) toggle_maximized(s.target.window);
  return Json();
}

// The allocation's x and y count from the containing GDK window, so webview_position is a place
// within the window, unlike inner_position.
GtkAllocation view_area(const Scene& s) {
  GtkAllocation area;
  gtk_widget_get_allocation(GTK_WIDGET(s.target.view), &area);
  return area;
}

const std::map<std::string_view, Query>& queries() {
  // Built on the first query and shared from then on. The keys are views of string literals, which
  // last as long as the program; a key made from a temporary string would dangle.
  static const std::map<std::string_view, Query> kQueries = {
      {"plugin:window|title", title},
      {"plugin:window|scale_factor", [](const Scene& s) -> Result<Json> { return Json(s.scale); }},
      {"plugin:window|inner_size", inner_size},
      {"plugin:window|outer_size", outer_size},
      {"plugin:window|inner_position", inner_position},
      {"plugin:window|outer_position", outer_position},
      {"plugin:window|is_fullscreen", has_state<GDK_WINDOW_STATE_FULLSCREEN>},
      {"plugin:window|is_maximized", has_state<GDK_WINDOW_STATE_MAXIMIZED>},
      {"plugin:window|is_minimized", has_state<GDK_WINDOW_STATE_ICONIFIED>},
      {"plugin:window|is_always_on_top", has_state<GDK_WINDOW_STATE_ABOVE>},
      {"plugin:window|is_focused",
       [](const Scene& s) -> Result<Json> { return Json(gtk_window_is_active(s.target.window) == TRUE); }},
      {"plugin:window|is_visible",
       [](const Scene& s) -> Result<Json> {
         return Json(gtk_widget_get_visible(GTK_WIDGET(s.target.window)) == TRUE);
       }},
      {"plugin:window|is_decorated",
       [](const Scene& s) -> Result<Json> { return Json(gtk_window_get_decorated(s.target.window) == TRUE); }},
      {"plugin:window|is_resizable", resizable},
      {"plugin:window|is_maximizable", resizable},
      {"plugin:window|is_closable",
       [](const Scene& s) -> Result<Json> { return Json(gtk_window_get_deletable(s.target.window) == TRUE); }},
      {"plugin:window|is_minimizable", always},
      {"plugin:window|is_enabled", always},
      {"plugin:window|theme", theme},
      {"plugin:window|activity_name", nothing},
      {"plugin:window|scene_identifier", nothing},
      {"plugin:window|current_monitor", current_monitor},
      {"plugin:window|primary_monitor",
       [](const Scene& s) -> Result<Json> { return monitor_json(gdk_display_get_primary_monitor(s.display)); }},
      {"plugin:window|available_monitors", available_monitors},
      {"plugin:window|monitor_from_point", monitor_from_point},
      {"plugin:window|cursor_position", cursor_position},
      {"plugin:window|get_all_windows", [](const Scene& s) -> Result<Json> { return Json(s.target.labels); }},
      {"plugin:webview|get_all_webviews", [](const Scene& s) -> Result<Json> { return Json(s.target.labels); }},
      {"plugin:window|internal_toggle_maximize", toggle_maximize},
      {"plugin:webview|webview_size",
       [](const Scene& s) -> Result<Json> {
         const GtkAllocation area = view_area(s);
         return size_json(area.width, area.height, s.scale);
       }},
      {"plugin:webview|webview_position",
       [](const Scene& s) -> Result<Json> {
         const GtkAllocation area = view_area(s);
         return position_json(area.x, area.y, s.scale);
       }},
  };
  return kQueries;
}

}  // namespace

// Both calls are requests to the window manager, so a state query made right afterwards may still
// give the old answer.
void toggle_maximized(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

Result<nlohmann::json> page_state_query(const QueriedWindow& target, std::string_view command,
                                        const nlohmann::json& args) {
  const auto query = queries().find(command);
  if (query == queries().end()) return Error{std::string(command) + " is not available on this platform"};
  // Scale and state are read once, so everything within one answer rests on the same values.
  const Scene scene{target,
                    args,
                    gtk_widget_get_display(GTK_WIDGET(target.window)),
                    gtk_widget_get_window(GTK_WIDGET(target.window)),
                    gtk_widget_get_scale_factor(GTK_WIDGET(target.window)),
                    state_of(target.window)};
  return query->second(scene);
}

}  // namespace shell::gtk
