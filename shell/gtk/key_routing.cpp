#include "shell/gtk/key_routing.hpp"

#include "shell/core/key_routing.hpp"

#include <vector>

#include "shell/linux/linux_menu.hpp"

namespace shell::gtk {
namespace {

KeyModifiers modifiers_of(guint state) {
  const guint held = state & gtk_accelerator_get_default_mod_mask();
  constexpr guint kNamed = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;
  return {
      .shift = (held & GDK_SHIFT_MASK) != 0,
      .control = (held & GDK_CONTROL_MASK) != 0,
      .alt = (held & GDK_MOD1_MASK) != 0,
      .other = (held & ~kNamed) != 0,
  };
}

// The view is one of the window's widgets, not necessarily its child: bars and
// bubbles sit around it.
bool page_responsive(WebKitWebView* view) {
  return view == nullptr || webkit_web_view_get_is_web_process_responsive(view);
}

// The web view answers every key press at once and hands it to the page; a key the
// page does not use comes back through the main loop, and then the view lets it pass
// to the accelerators below. The key therefore reaches the menu only after the page
// has declined it, and an edit key WebKit carries out never reaches the menu at all.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, WebKitWebView* view) {
  auto* window = GTK_WINDOW(widget);
  const char* name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
  const KeyPress press{name != nullptr ? name : "", modifiers_of(event->state),
                       page_responsive(view)};
  // The Linux menu's Back and Forward.
  static const std::vector<WindowKey> kWindowFirst =
      window_first_keys(linux_accelerators_before_page());
  const bool window_first = key_order(press, kWindowFirst) == KeyOrder::kWindowFirst;
  if (window_first && gtk_window_activate_key(window, event)) return GDK_EVENT_STOP;
  if (gtk_window_propagate_key_event(window, event)) return GDK_EVENT_STOP;
  if (!window_first && gtk_window_activate_key(window, event)) return GDK_EVENT_STOP;
  gtk_bindings_activate_event(G_OBJECT(window), event);
  // Stopped either way: letting GTK's own handler run would offer the key to the
  // focused widget, and so to the page, a second time.
  return GDK_EVENT_STOP;
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->type != GDK_BUTTON_PRESS) return GDK_EVENT_PROPAGATE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  switch (mouse_button_navigation(event->button)) {
    case MouseNavigation::kBack:
      webkit_web_view_go_back(view);
      return GDK_EVENT_STOP;
    case MouseNavigation::kForward:
      webkit_web_view_go_forward(view);
      return GDK_EVENT_STOP;
    case MouseNavigation::kNone:
      return GDK_EVENT_PROPAGATE;
  }
  return GDK_EVENT_PROPAGATE;
}

}  // namespace

void route_input_to_page_first(GtkWindow* window, WebKitWebView* view,
                               glib::SignalConnections& connections) {
  const gpointer no_data = nullptr;
  // The view goes with the window, and the connection with the view's window.
  connections.add(glib::connect_signal(window, "key-press-event", on_key_press, view));
  connections.add(glib::connect_signal(view, "button-press-event", on_button_press, no_data));
}

}  // namespace shell::gtk
