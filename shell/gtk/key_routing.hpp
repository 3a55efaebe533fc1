// The page gets the first refusal on every key press, as in browsers: the window's
// accelerators (the menu's shortcuts) act only on keys the focused widget leaves alone.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {

// `view` is the window's child. The mouse's back and forward buttons (8 and 9) over it
// walk its history.
void route_input_to_page_first(GtkWindow* window, WebKitWebView* view);

}  // namespace shell::gtk
