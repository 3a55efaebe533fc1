// The standard menu on GTK: a GMenu menu bar on the application, whose items activate
// application and window actions with Ctrl accelerators.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/context.hpp"
#include "shell/core/default_menu.hpp"

namespace shell::gtk {

// Once, before any window exists. Sets the menu bar (windows show it when their
// show-menubar property is on), the app-level Quit action and every accelerator.
void install_default_menu(GtkApplication* app, const MenuBar& bar);

// For each application window: the actions its menu and accelerators reach, carried
// out on the window itself or on its web view. The About dialog shows the package's
// name and version.
void install_window_actions(GtkApplicationWindow* window, WebKitWebView* view,
                            const PackageInfo& package);

}  // namespace shell::gtk
