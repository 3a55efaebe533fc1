#include "shell/gtk/window_state.hpp"

#include <gdk/gdkwayland.h>

namespace shell::gtk {
namespace {

// GDK speaks logical pixels; the queries answer in device pixels.
PixelSize device_size(int width, int height, int scale) {
  // The cast comes first so that the product is computed in long, not int. A logical 800 x 600 at
  // scale 2 gives 1600 x 1200.
  return PixelSize{static_cast<long>(width) * scale, static_cast<long>(height) * scale};
}

PixelPoint device_point(int x, int y, int scale) {
  return PixelPoint{static_cast<long>(x) * scale, static_cast<long>(y) * scale};
}

// Null gives nullopt, so callers can pass GDK's lookup results straight in. The monitor's own
// scale is applied, not the window's: a monitor at logical (1920, 0) with scale 2 is reported at
// (3840, 0).
std::optional<MonitorInfo> monitor_info(GdkMonitor* monitor) {
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  MonitorInfo info;
  if (model != nullptr) info.name = model;
  info.position = device_point(geometry.x, geometry.y, scale);
  info.size = device_size(geometry.width, geometry.height, scale);
  info.scale = scale;
  return info;
}

}  // namespace

// Both calls are requests to the window manager, so gtk_window_is_maximized may still give the old
// answer right after this returns.
void toggle_maximized(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

GdkWindow* GtkWindowState::surface() const { return gtk_widget_get_window(GTK_WIDGET(window_)); }
int GtkWindowState::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }
GdkDisplay* GtkWindowState::display() const { return gtk_widget_get_display(GTK_WIDGET(window_)); }

bool GtkWindowState::tells_positions() const { return !GDK_IS_WAYLAND_DISPLAY(display()); }

// Without a GdkWindow there are no state bits to read, so fullscreen, maximized, minimized and
// always_on_top all answer false until the window is realised.
bool GtkWindowState::has_state(GdkWindowState flag) const {
  GdkWindow* gdk = surface();
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

std::string GtkWindowState::title() const {
  const char* text = gtk_window_get_title(window_);
  // GTK returns null for a window with no title, and a std::string must not be built from null.
  return text != nullptr ? text : "";
}

double GtkWindowState::scale_factor() const { return scale(); }

PixelSize GtkWindowState::inner_size() const {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  return device_size(width, height, scale());
}

PixelSize GtkWindowState::outer_size() const {
  GdkWindow* gdk = surface();
  // With no native window there is no frame to measure; gtk_window_get_size needs none, so the
  // inner size stands in.
  if (gdk == nullptr) return inner_size();
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  return device_size(frame.width, frame.height, scale());
}

std::optional<PixelPoint> GtkWindowState::inner_position() const {
  GdkWindow* gdk = surface();
  if (gdk == nullptr || !tells_positions()) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  return device_point(x, y, scale());
}

std::optional<PixelPoint> GtkWindowState::outer_position() const {
  GdkWindow* gdk = surface();
  if (gdk == nullptr || !tells_positions()) return std::nullopt;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  return device_point(frame.x, frame.y, scale());
}

bool GtkWindowState::focused() const { return gtk_window_is_active(window_) == TRUE; }
bool GtkWindowState::visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)) == TRUE; }
bool GtkWindowState::decorated() const { return gtk_window_get_decorated(window_) == TRUE; }
bool GtkWindowState::resizable() const { return gtk_window_get_resizable(window_) == TRUE; }
bool GtkWindowState::closable() const { return gtk_window_get_deletable(window_) == TRUE; }

// Reads an application-wide setting, so the answer does not depend on this window. The variable
// must be a gboolean, because g_object_get writes a value of that size through the pointer.
Theme GtkWindowState::theme() const {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark ? Theme::kDark : Theme::kLight;
}

std::optional<MonitorInfo> GtkWindowState::current_monitor() const {
  GdkWindow* gdk = surface();
  return gdk != nullptr ? monitor_info(gdk_display_get_monitor_at_window(display(), gdk))
                        : std::nullopt;
}

std::optional<MonitorInfo> GtkWindowState::primary_monitor() const {
  // GDK returns null where no monitor is marked as primary, which becomes nullopt.
  return monitor_info(gdk_display_get_primary_monitor(display()));
}

std::vector<MonitorInfo> GtkWindowState::monitors() const {
  std::vector<MonitorInfo> list;
  for (int i = 0; i < gdk_display_get_n_monitors(display()); ++i) {
    if (auto info = monitor_info(gdk_display_get_monitor(display(), i))) list.push_back(*info);
  }
  return list;
}

std::optional<MonitorInfo> GtkWindowState::monitor_at(PixelPoint point) const {
  // Undoes device_point with the window's scale, since GDK looks monitors up by logical position:
  // (3000, 500) at scale 2 is looked up as (1500, 250). For a point outside the monitors GDK picks
  // a nearby one.
  const int s = scale();
  return monitor_info(gdk_display_get_monitor_at_point(display(), static_cast<int>(point.x / s),
                                                       static_cast<int>(point.y / s)));
}

std::optional<PixelPoint> GtkWindowState::cursor_position() const {
  if (!tells_positions()) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display());
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return device_point(x, y, scale());
}

PixelSize GtkWindowState::webview_size() const {
  GtkAllocation area;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &area);
  return device_size(area.width, area.height, scale());
}

// An allocation is relative to the GdkWindow that holds the widget, so this is an offset inside
// the window and not a place on the screen.
PixelPoint GtkWindowState::webview_position() const {
  GtkAllocation area;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &area);
  return device_point(area.x, area.y, scale());
}

void GtkWindowState::toggle_maximize() { toggle_maximized(window_); }

}  // namespace shell::gtk
