/*
 * Walks the application's menu bar model and turns it into a modal GTK shortcuts window. The model
 * has three levels: show_shortcuts_window goes through the menus and their sections, and add_items
 * goes through the items and asks the application for each action's accelerators. A menu becomes a
 * group, an item with accelerators an entry in it. Nothing is kept between calls, so each window
 * reflects the menus and accelerators as they are when it is opened.
 */
#include "shell/gtk/shortcuts_window.hpp"

#include <string>
#include <vector>

#include "shell/linux/linux_menu.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {
namespace {

// Empty when the item lacks the attribute or holds it as something other than a string, so callers
// need only test for empty. The "s" format makes GLib return a copy, which is ours to free.
std::string attribute(GMenuModel* model, int index, const char* name) {
  gchar* text = nullptr;
  if (!g_menu_model_get_item_attribute(model, index, name, "s", &text)) return {};
  const glib::GCharPtr owned(text);
  return owned.get();
}

struct Shortcut {
  std::string title;
  std::string keys;  // space-separated accelerators
};

// The shortcuts of the items of `section` (a menu's section) that have accelerators.
void add_items(GtkApplication* app, GMenuModel* section, std::vector<Shortcut>& out) {
  for (int i = 0; i < g_menu_model_get_n_items(section); ++i) {
    const std::string action = attribute(section, i, G_MENU_ATTRIBUTE_ACTION);
    if (action.empty()) continue;
    // The array is a copy to be freed. An action without accelerators gives an array whose first
    // entry is already the terminating null.
    const glib::GStrvPtr accels(gtk_application_get_accels_for_action(app, action.c_str()));
    if (!accels || accels.get()[0] == nullptr) continue;
    std::string keys;
    for (gchar** accel = accels.get(); *accel != nullptr; ++accel) {
      // Two accelerators such as <Primary>c and <Primary>Insert become "<Primary>c
      // <Primary>Insert"; GTK's shortcut widget takes a space as the separator between
      // alternatives.
      if (!keys.empty()) keys += ' ';
      keys += *accel;
    }
    out.push_back({without_mnemonic(attribute(section, i, G_MENU_ATTRIBUTE_LABEL)), keys});
  }
}

}  // namespace

void show_shortcuts_window(GtkWindow* parent) {
  GtkApplication* app = gtk_window_get_application(parent);
  // A parent that belongs to no application, or an application without a menu bar, shows no window
  // at all.
  GMenuModel* bar = app != nullptr ? gtk_application_get_menubar(app) : nullptr;
  if (bar == nullptr) return;
  GtkWidget* section = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SECTION,  //
                                               "section-name", "shortcuts",  //
                                               "visible", TRUE, nullptr));
  for (int m = 0; m < g_menu_model_get_n_items(bar); ++m) {
    // The link comes back as a new reference, or null for an entry that opens no submenu.
    GMenuModel* menu = g_menu_model_get_item_link(bar, m, G_MENU_LINK_SUBMENU);
    if (menu == nullptr) continue;
    const glib::GObjectPtr<GMenuModel> owned_menu(menu);
    std::vector<Shortcut> shortcuts;
    for (int s = 0; s < g_menu_model_get_n_items(menu); ++s) {
      GMenuModel* items = g_menu_model_get_item_link(menu, s, G_MENU_LINK_SECTION);
      if (items == nullptr) continue;
      const glib::GObjectPtr<GMenuModel> owned_items(items);
      add_items(app, items, shortcuts);
    }
    // A group without entries would show as a bare heading.
    if (shortcuts.empty()) continue;
    const std::string title = without_mnemonic(attribute(bar, m, G_MENU_ATTRIBUTE_LABEL));
    GtkWidget* group =
        GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_GROUP, "title", title.c_str(), nullptr));
    for (const auto& shortcut : shortcuts) {
      gtk_container_add(GTK_CONTAINER(group),
                        GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SHORTCUT,         //
                                                "title", shortcut.title.c_str(),     //
                                                "accelerator", shortcut.keys.c_str(),  //
                                                nullptr)));
    }
    gtk_container_add(GTK_CONTAINER(section), group);
  }
  // No reference is kept: GTK itself holds a toplevel window until it is destroyed.
  GtkWidget* window = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_WINDOW,  //
                                              "modal", TRUE,              //
                                              "transient-for", parent, nullptr));
  gtk_container_add(GTK_CONTAINER(window), section);
  gtk_widget_show_all(window);
}

}  // namespace shell::gtk
