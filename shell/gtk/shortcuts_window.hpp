// Help → Keyboard Shortcuts: GTK's shortcuts window, made from the application's
// menu bar, so that it lists every item with an accelerator and nothing else.
#pragma once

#include <gtk/gtk.h>

namespace shell::gtk {

void show_shortcuts_window(GtkWindow* parent);

}  // namespace shell::gtk
