#include "shell/gtk/key_routing.hpp"

#include <algorithm>
#include <vector>

#include "shell/linux/linux_menu.hpp"

namespace shell::gtk {
namespace {

struct Accelerator {
  guint key = 0;
  GdkModifierType modifiers{};
};

const std::vector<Accelerator>& before_page() {
  static const std::vector<Accelerator> keys = [] {
    std::vector<Accelerator> parsed;
    for (const auto& text : linux_accelerators_before_page()) {
      Accelerator accel;
      gtk_accelerator_parse(text.c_str(), &accel.key, &accel.modifiers);
      if (accel.key != 0) parsed.push_back(accel);
    }
    return parsed;
  }();
  return keys;
}

bool window_takes_first(const GdkEventKey* event) {
  const auto modifiers =
      static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  const guint key = gdk_keyval_to_lower(event->keyval);
  return std::any_of(before_page().begin(), before_page().end(), [&](const Accelerator& a) {
    return a.key == key && a.modifiers == modifiers;
  });
}

// The web view answers every key press at once and hands it to the page; a key the
// page does not use comes back through the main loop, and then the view lets it pass
// to the accelerators below. The key therefore reaches the menu only after the page
// has declined it, and an edit key WebKit carries out never reaches the menu at all.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  auto* window = GTK_WINDOW(widget);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  // A page that stopped answering would hold every shortcut; Close and Quit must
  // still work then.
  const bool page_answers = child == nullptr || !WEBKIT_IS_WEB_VIEW(child) ||
                            webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(child));
  const bool window_first = !page_answers || window_takes_first(event);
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
  switch (event->button) {
    case 8:
      webkit_web_view_go_back(view);
      return GDK_EVENT_STOP;
    case 9:
      webkit_web_view_go_forward(view);
      return GDK_EVENT_STOP;
    default:
      return GDK_EVENT_PROPAGATE;
  }
}

}  // namespace

void route_input_to_page_first(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
}

}  // namespace shell::gtk
