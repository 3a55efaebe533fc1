// The application's menu on GTK: a GMenu menu bar on the application, whose items
// activate application and window actions with Ctrl accelerators; and what every item
// does, in the action tables of menu.cpp, the one home of the menu's handlers.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/context.hpp"
#include "shell/core/default_menu.hpp"
#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/permission_prompt.hpp"

namespace shell::gtk {

// Once, before any window exists. Sets the menu bar as the model has it (windows show
// it when their show-menubar property is on), the application's actions (Quit, Site
// Permissions…, which `permissions` shows; it outlives the application's actions) and
// every accelerator.
void install_default_menu(GtkApplication* app, const MenuBar& bar, SitePermissionPrompts& permissions);

// For each application window: the actions its menu and accelerators reach, carried
// out on the window itself, its web view or its find bar (which go with the window).
// The About dialog shows the package's name and version.
void install_window_actions(GtkApplicationWindow* window, WebKitWebView* view, FindBar& find_bar,
                            const PackageInfo& package);

}  // namespace shell::gtk
