/*
 * Answers named window queries as JSON by reading live GTK and GDK state; nothing is kept between
 * calls. The op is compared with one name after another, and small helpers shape monitors, sizes
 * and positions. GDK's logical pixels are multiplied by a scale factor on the way out, and a point
 * coming in is divided by it. Apart from the maximize toggle, the ops only read.
 */
#include "shell/gtk/window_commands.hpp"

#include <string>

namespace shell::gtk {
namespace {

using Json = nlohmann::json;

// Scales by the monitor's own factor, not the window's: at scale 2, a 1920x1080 monitor at x 1920
// is reported as 3840x2160 at x 3840. A null monitor becomes JSON null.
Json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return Json();
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  // A Json string must not be built from a null char pointer, so a monitor without a model gets a
  // null name.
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

// Before the widget is realized there is no GdkWindow; zero then makes every state flag read as
// false.
GdkWindowState state_of(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

}  // namespace

// Has three kinds of outcome: an empty optional for an op not known here, an Error for one that is
// refused, and otherwise a value, where JSON null is a valid answer.
std::optional<Result<nlohmann::json>> window_command(GtkWindow* window, WebKitWebView* view,
                                                     std::string_view op,
                                                     const nlohmann::json& args,
                                                     const std::vector<std::string>& labels) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* current = gdk != nullptr ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  const GdkWindowState state = state_of(window);

  if (op == "title") return Json(gtk_window_get_title(window) ? gtk_window_get_title(window) : "");
  if (op == "scale_factor") return Json(scale);
  if (op == "inner_size" || op == "outer_size") {
    int width = 0;
    int height = 0;
    // An unrealized window has no frame to measure, so its outer size falls back to the size
    // without decorations.
    if (op == "inner_size" || gdk == nullptr) {
      gtk_window_get_size(window, &width, &height);
    } else {
      const GdkRectangle frame = frame_of(gdk);
      width = frame.width;
      height = frame.height;
    }
    return size_json(width, height, scale);
  }
  if (op == "inner_position" || op == "outer_position") {
    int x = 0;
    int y = 0;
    // Without a GdkWindow the position stays 0,0.
    if (gdk != nullptr) {
      if (op == "inner_position") {
        gdk_window_get_origin(gdk, &x, &y);
      } else {
        const GdkRectangle frame = frame_of(gdk);
        x = frame.x;
        y = frame.y;
      }
    }
    return position_json(x, y, scale);
  }
  if (op == "is_fullscreen") return Json((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (op == "is_maximized") return Json((state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
  if (op == "is_minimized") return Json((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (op == "is_focused") return Json(gtk_window_is_active(window) == TRUE);
  if (op == "is_visible") return Json(gtk_widget_get_visible(GTK_WIDGET(window)) == TRUE);
  if (op == "is_decorated") return Json(gtk_window_get_decorated(window) == TRUE);
  if (op == "is_resizable" || op == "is_maximizable") {
    return Json(gtk_window_get_resizable(window) == TRUE);
  }
  if (op == "is_closable") return Json(gtk_window_get_deletable(window) == TRUE);
  if (op == "is_minimizable" || op == "is_enabled") return Json(true);
  if (op == "is_always_on_top") return Json((state & GDK_WINDOW_STATE_ABOVE) != 0);
  if (op == "theme") {
    // Must be a gboolean: g_object_get writes an int-sized value through the pointer, more than a
    // bool holds.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return Json(dark ? "dark" : "light");
  }
  if (op == "activity_name" || op == "scene_identifier") return Json();  // none on Linux
  if (op == "current_monitor") return monitor_json(current);
  if (op == "primary_monitor") return monitor_json(gdk_display_get_primary_monitor(display));
  if (op == "available_monitors") {
    Json list = Json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    }
    return list;
  }
  if (op == "monitor_from_point") {
    auto x = args.find("x");
    auto y = args.find("y");
    // If args is not an object, find gives end(), so that case lands here too.
    if (x == args.end() || y == args.end() || !x->is_number() || !y->is_number()) {
      return Result<Json>(Error{"monitor_from_point needs numeric \"x\" and \"y\""});
    }
    // Fractions are cut before the division, which truncates as well: x 3841.9 at scale 2 becomes
    // 3841, then 1920.
    return monitor_json(
        gdk_display_get_monitor_at_point(display, x->get<int>() / scale, y->get<int>() / scale));
  }
  if (op == "cursor_position") {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0;
    int y = 0;
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
    return position_json(x, y, scale);
  }
  // A window holds a single web view, so the same labels answer both.
  if (op == "get_all_windows" || op == "webview:get_all_webviews") return Json(labels);
  if (op == "internal_toggle_maximize") {
    // A window of fixed size is left as it is, and the caller still gets null, not an error.
    if (!gtk_window_get_resizable(window)) return Json();
    if (state & GDK_WINDOW_STATE_MAXIMIZED) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
    return Json();
  }
  if (op == "webview:internal_toggle_devtools") {
    return Result<Json>(Error{"this build has no developer tools"});
  }
  if (op == "webview:webview_size" || op == "webview:webview_position") {
    GtkAllocation area;
    gtk_widget_get_allocation(GTK_WIDGET(view), &area);
    if (op == "webview:webview_size") return size_json(area.width, area.height, scale);
    return position_json(area.x, area.y, scale);
  }
  // Empty, unlike JSON null, tells the caller that no op matched.
  return std::nullopt;
}

}  // namespace shell::gtk
