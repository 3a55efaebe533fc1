#include "shell/gtk/menu.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "shell/core/closing.hpp"
#include "shell/linux/linux_menu.hpp"
#include "shell/gtk/shortcuts_window.hpp"
#include "shell/gtk/window_state.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

namespace {

// What the window actions act on. It lives as long as the window (the window owns
// it); the view may go first.
struct ActionTarget {
  GtkWindow* window = nullptr;
  glib::WeakPtr<WebKitWebView> web_view;
  FindBar* find_bar = nullptr;
  std::string program_name;
  std::string version;
  // Printing goes on after the dialog; the operation is kept until the next one.
  glib::GObjectPtr<WebKitPrintOperation> printing;

  ActionTarget(GtkWindow* w, WebKitWebView* v, FindBar& find, const PackageInfo& package)
      : window(w),
        web_view(v),
        find_bar(&find),
        program_name(package.name),
        version(package.version.to_string()) {}
  WebKitWebView* view() const { return web_view.get(); }
};

// What the application's actions act on; it lives as long as the application.
struct AppActionTarget {
  GtkApplication* app = nullptr;
  SitePermissionPrompts* permissions = nullptr;
};

constexpr int kLogoSize = 128;

// The window's icon at the logo's size: the theme's when it has it, else the
// compiled-in one scaled. Null without either.
glib::GObjectPtr<GdkPixbuf> large_logo(GtkWindow* window) {
  const char* name = gtk_window_get_icon_name(window);
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (name != nullptr && gtk_icon_theme_has_icon(theme, name)) {
    glib::GObjectPtr<GdkPixbuf> themed(gtk_icon_theme_load_icon(
        theme, name, kLogoSize, GTK_ICON_LOOKUP_FORCE_SIZE, nullptr));
    if (themed) return themed;
  }
  GdkPixbuf* icon = gtk_window_get_icon(window);
  if (icon == nullptr) return {};
  return glib::GObjectPtr<GdkPixbuf>(
      gdk_pixbuf_scale_simple(icon, kLogoSize, kLogoSize, GDK_INTERP_BILINEAR));
}

void show_about(ActionTarget& t) {
  // Name and version only: no rights notice, no credits. Joining the application lets
  // its accelerators (Quit) work while the dialog has the focus. Without a logo GTK
  // would show its missing-image icon there.
  const auto logo = large_logo(t.window);
  gtk_show_about_dialog(t.window, "application", gtk_window_get_application(t.window),
                        "program-name", t.program_name.c_str(), "version", t.version.c_str(),
                        "logo", logo.get(), nullptr);
}

void print(ActionTarget& t) {
  if (t.view() == nullptr) return;
  t.printing.reset(webkit_print_operation_new(t.view()));
  webkit_print_operation_run_dialog(t.printing.get(), t.window);
}

void show_shortcuts(ActionTarget& t) { show_shortcuts_window(t.window); }

void find(ActionTarget& t) { t.find_bar->find(); }
void find_next(ActionTarget& t) { t.find_bar->find_next(); }
void find_previous(ActionTarget& t) { t.find_bar->find_previous(); }

void iconify(ActionTarget& t) { gtk_window_iconify(t.window); }

void close_window(ActionTarget& t) { gtk_window_close(t.window); }

void toggle_full_screen(ActionTarget& t) {
  // The state is read from GDK at each use, so a change made by the window manager counts too. A
  // window not yet realized has no GdkWindow and is taken as not full screen.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(t.window));
  const bool full =
      surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (full) {
    gtk_window_unfullscreen(t.window);
  } else {
    gtk_window_fullscreen(t.window);
  }
}

void zoom(ActionTarget& t) { toggle_maximized(t.window); }

void reload(ActionTarget& t) {
  if (t.view() != nullptr) webkit_web_view_reload(t.view());
}

void go_back(ActionTarget& t) {
  if (t.view() != nullptr) webkit_web_view_go_back(t.view());
}

void go_forward(ActionTarget& t) {
  if (t.view() != nullptr) webkit_web_view_go_forward(t.view());
}

// The command is a template argument so that each edit<...> is a plain function of the shape
// activate expects. Such an argument cannot be a string literal, which is why the commands below
// are named arrays.
template <const char* kCommand>
void edit(ActionTarget& t) {
  if (t.view() != nullptr) webkit_web_view_execute_editing_command(t.view(), kCommand);
}

constexpr char kUndo[] = WEBKIT_EDITING_COMMAND_UNDO;
constexpr char kRedo[] = WEBKIT_EDITING_COMMAND_REDO;
constexpr char kCut[] = WEBKIT_EDITING_COMMAND_CUT;
constexpr char kCopy[] = WEBKIT_EDITING_COMMAND_COPY;
constexpr char kPaste[] = WEBKIT_EDITING_COMMAND_PASTE;
constexpr char kSelectAll[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

using ActivateFn = void (*)(GSimpleAction*, GVariant*, gpointer);

template <typename Target, void (*kRun)(Target&)>
void activate(GSimpleAction*, GVariant*, gpointer data) {
  kRun(*static_cast<Target*>(data));
}

template <void (*kRun)(ActionTarget&)>
constexpr ActivateFn on_window = activate<ActionTarget, kRun>;

template <void (*kRun)(AppActionTarget&)>
constexpr ActivateFn on_app = activate<AppActionTarget, kRun>;

void quit(AppActionTarget& t) {
  // The loop ends with the last window and g_application_run returns 0.
  const glib::GListPtr windows(g_list_copy(gtk_application_get_windows(t.app)));
  switch (quit_step(g_list_length(windows.get()))) {
    case QuitStep::kEndNow:
      g_application_quit(G_APPLICATION(t.app));
      return;
    case QuitStep::kCloseEachWindow:
      for (GList* w = windows.get(); w != nullptr; w = w->next) {
        gtk_window_close(GTK_WINDOW(w->data));
      }
      return;
  }
}

void show_site_permissions(AppActionTarget& t) {
  t.permissions->show_site_permissions(gtk_application_get_active_window(t.app));
}

struct ActionEntry {
  std::string_view standard_action;
  ActivateFn activate;
};

// Every item of the menu, by the action it names. Hide has no application-wide
// meaning on Linux desktops; it minimises the window, as Minimize does.
constexpr ActionEntry kWindowActions[] = {
    {kActionAbout, on_window<show_about>},
    {kActionHide, on_window<iconify>},
    {kActionPrint, on_window<print>},
    {kActionClose, on_window<close_window>},
    {kActionUndo, on_window<edit<kUndo>>},
    {kActionRedo, on_window<edit<kRedo>>},
    {kActionCut, on_window<edit<kCut>>},
    {kActionCopy, on_window<edit<kCopy>>},
    {kActionPaste, on_window<edit<kPaste>>},
    {kActionSelectAll, on_window<edit<kSelectAll>>},
    {kActionFind, on_window<find>},
    {kActionFindNext, on_window<find_next>},
    {kActionFindPrevious, on_window<find_previous>},
    {kActionToggleFullScreen, on_window<toggle_full_screen>},
    {kActionReload, on_window<reload>},
    {kActionGoBack, on_window<go_back>},
    {kActionGoForward, on_window<go_forward>},
    {kActionMinimize, on_window<iconify>},
    {kActionZoom, on_window<zoom>},
    {kActionShowShortcuts, on_window<show_shortcuts>},
};

constexpr ActionEntry kAppActions[] = {
    {kActionSitePermissions, on_app<show_site_permissions>},
    {kActionTerminate, on_app<quit>},
};

// The entries of `table` whose standard action maps to a Linux action of `scope`.
// The names are the mapping's literals, so they outlive the entries.
std::vector<GActionEntry> entries_of(std::span<const ActionEntry> table, ActionScope scope) {
  std::vector<GActionEntry> entries;
  for (const auto& entry : table) {
    const auto action = linux_action(entry.standard_action);
    // An entry without a Linux action, or with one of the other scope, is left out silently.
    if (!action || action->scope != scope) continue;
    // The three nulls stand for no parameter type, no state and no state handler. GIO needs a
    // terminated name, which data() gives because the name is a literal.
    entries.push_back(GActionEntry{action->name.data(), entry.activate, nullptr, nullptr, nullptr, {}});
  }
  return entries;
}

}  // namespace

void install_default_menu(GtkApplication* app, const MenuBar& bar, SitePermissionPrompts& permissions) {
  const auto linux_bar = linux_menu_bar(bar);

  glib::GObjectPtr<GMenu> menubar(g_menu_new());
  std::map<std::string, std::vector<std::string>> accels;
  for (const auto& submenu : linux_bar) {
    glib::GObjectPtr<GMenu> menu(g_menu_new());
    for (const auto& section : submenu.sections) {
      glib::GObjectPtr<GMenu> items(g_menu_new());
      for (const auto& item : section) {
        g_menu_append(items.get(), item.label.c_str(), item.action.c_str());
        if (!item.accelerator) continue;
        // Both Close Window items share one action and one accelerator.
        auto& list = accels[item.action];
        auto add = [&list](const std::string& accel) {
          if (std::find(list.begin(), list.end(), accel) == list.end()) list.push_back(accel);
        };
        add(*item.accelerator);
        for (const auto& alternate : item.alternate_accelerators) add(alternate);
      }
      g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(items.get()));
    }
    g_menu_append_submenu(menubar.get(), submenu.label.c_str(), G_MENU_MODEL(menu.get()));
  }
  gtk_application_set_menubar(app, G_MENU_MODEL(menubar.get()));

  auto* target = new AppActionTarget{app, &permissions};
  g_object_set_data_full(G_OBJECT(app), "brivane-app-action-target", target,
                         [](gpointer data) { delete static_cast<AppActionTarget*>(data); });
  const auto app_entries = entries_of(kAppActions, ActionScope::kApp);
  g_action_map_add_action_entries(G_ACTION_MAP(app), app_entries.data(),
                                  static_cast<gint>(app_entries.size()), target);

  for (const auto& [action, list] : accels) {
    std::vector<const gchar*> texts;
    for (const auto& text : list) texts.push_back(text.c_str());
    texts.push_back(nullptr);
    gtk_application_set_accels_for_action(app, action.c_str(), texts.data());
  }
}

void install_window_actions(GtkApplicationWindow* window, WebKitWebView* view, FindBar& find_bar,
                            const PackageInfo& package) {
  auto* target = new ActionTarget(GTK_WINDOW(window), view, find_bar, package);
  g_object_set_data_full(G_OBJECT(window), "brivane-action-target", target,
                         [](gpointer data) { delete static_cast<ActionTarget*>(data); });
  const auto entries = entries_of(kWindowActions, ActionScope::kWindow);
  g_action_map_add_action_entries(G_ACTION_MAP(window), entries.data(),
                                  static_cast<gint>(entries.size()), target);
}

}  // namespace shell::gtk
