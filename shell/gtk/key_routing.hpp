// The GTK side of the key order (shell/core/key_routing.hpp decides): key presses and the
// mouse's side buttons described to the core, its order carried out.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

// `view` is the window's child. The handlers stay connected while `connections` holds
// them.
void route_input_to_page_first(GtkWindow* window, WebKitWebView* view,
                               glib::SignalConnections& connections);

}  // namespace shell::gtk
