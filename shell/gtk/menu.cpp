#include "shell/gtk/menu.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/linux_menu.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace shell::gtk {

namespace {

// What the window actions act on. Actions may outlive the window (a menu tracker can
// hold them), so window and view are weak pointers that GObject clears.
struct WindowTarget {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string program_name;
  std::string version;

  WindowTarget(GtkWindow* w, WebKitWebView* v, const PackageInfo& package)
      : window(w), view(v), program_name(package.name), version(package.version.to_string()) {
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
  }
  ~WindowTarget() {
    if (window != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    }
    if (view != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    }
  }
  WindowTarget(const WindowTarget&) = delete;
  WindowTarget& operator=(const WindowTarget&) = delete;
};

using WindowCommand = void (*)(WindowTarget&);

void show_about(WindowTarget& t) {
  // Name and version only: no rights notice, no credits. Joining the application lets
  // its accelerators (Quit) work while the dialog has the focus. The window's icon is
  // the logo; without one GTK would show its missing-image icon there.
  gtk_show_about_dialog(t.window, "application", gtk_window_get_application(t.window),
                        "program-name", t.program_name.c_str(), "version", t.version.c_str(),
                        "logo", gtk_window_get_icon(t.window), nullptr);
}

void iconify(WindowTarget& t) { gtk_window_iconify(t.window); }

void close_window(WindowTarget& t) { gtk_window_close(t.window); }

void toggle_full_screen(WindowTarget& t) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(t.window));
  const bool full =
      surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (full) {
    gtk_window_unfullscreen(t.window);
  } else {
    gtk_window_fullscreen(t.window);
  }
}

void zoom(WindowTarget& t) {
  if (gtk_window_is_maximized(t.window)) {
    gtk_window_unmaximize(t.window);
  } else {
    gtk_window_maximize(t.window);
  }
}

template <const char* kCommand>
void edit(WindowTarget& t) {
  if (t.view != nullptr) webkit_web_view_execute_editing_command(t.view, kCommand);
}

constexpr char kUndo[] = WEBKIT_EDITING_COMMAND_UNDO;
constexpr char kRedo[] = WEBKIT_EDITING_COMMAND_REDO;
constexpr char kCut[] = WEBKIT_EDITING_COMMAND_CUT;
constexpr char kCopy[] = WEBKIT_EDITING_COMMAND_COPY;
constexpr char kPaste[] = WEBKIT_EDITING_COMMAND_PASTE;
constexpr char kSelectAll[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

struct WindowCommandEntry {
  std::string_view standard_action;
  WindowCommand run;
};

// Hide has no application-wide meaning on Linux desktops; it minimises the window,
// as Minimize does.
constexpr WindowCommandEntry kWindowCommands[] = {
    {kActionAbout, &show_about},           {kActionHide, &iconify},
    {kActionClose, &close_window},         {kActionUndo, &edit<kUndo>},
    {kActionRedo, &edit<kRedo>},           {kActionCut, &edit<kCut>},
    {kActionCopy, &edit<kCopy>},           {kActionPaste, &edit<kPaste>},
    {kActionSelectAll, &edit<kSelectAll>}, {kActionToggleFullScreen, &toggle_full_screen},
    {kActionMinimize, &iconify},           {kActionZoom, &zoom},
};

struct Binding {
  std::shared_ptr<WindowTarget> target;
  WindowCommand run;
};

void on_window_action(GSimpleAction*, GVariant*, gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  if (binding->target->window != nullptr) binding->run(*binding->target);
}

void free_binding(gpointer data, GClosure*) { delete static_cast<Binding*>(data); }

void on_quit(GSimpleAction*, GVariant*, gpointer app) {
  // The loop ends and g_application_run returns 0.
  g_application_quit(G_APPLICATION(app));
}

void add_action(GActionMap* map, std::string_view name, GCallback activate, gpointer data,
                GClosureNotify free_data) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new(std::string(name).c_str(), nullptr));
  g_signal_connect_data(action.get(), "activate", activate, data, free_data, GConnectFlags{});
  g_action_map_add_action(map, G_ACTION(action.get()));
}

}  // namespace

void install_default_menu(GtkApplication* app, const MenuBar& bar) {
  const auto linux_bar = linux_menu_bar(bar);

  GObjectPtr<GMenu> menubar(g_menu_new());
  std::map<std::string, std::vector<std::string>> accels;
  for (const auto& submenu : linux_bar) {
    GObjectPtr<GMenu> menu(g_menu_new());
    for (const auto& section : submenu.sections) {
      GObjectPtr<GMenu> items(g_menu_new());
      for (const auto& item : section) {
        g_menu_append(items.get(), item.label.c_str(), item.action.c_str());
        if (!item.accelerator) continue;
        // Both Close Window items share one action and one accelerator.
        auto& list = accels[item.action];
        if (std::find(list.begin(), list.end(), *item.accelerator) == list.end()) {
          list.push_back(*item.accelerator);
        }
      }
      g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(items.get()));
    }
    g_menu_append_submenu(menubar.get(), submenu.label.c_str(), G_MENU_MODEL(menu.get()));
  }
  gtk_application_set_menubar(app, G_MENU_MODEL(menubar.get()));

  if (auto quit = linux_action(kActionTerminate)) {
    add_action(G_ACTION_MAP(app), quit->name, G_CALLBACK(on_quit), app, nullptr);
  }

  for (const auto& [action, list] : accels) {
    std::vector<const gchar*> texts;
    for (const auto& text : list) texts.push_back(text.c_str());
    texts.push_back(nullptr);
    gtk_application_set_accels_for_action(app, action.c_str(), texts.data());
  }
}

void install_window_actions(GtkApplicationWindow* window, WebKitWebView* view,
                            const PackageInfo& package) {
  auto target = std::make_shared<WindowTarget>(GTK_WINDOW(window), view, package);
  for (const auto& command : kWindowCommands) {
    const auto action = linux_action(command.standard_action);
    if (!action || action->scope != ActionScope::kWindow) continue;
    add_action(G_ACTION_MAP(window), action->name, G_CALLBACK(on_window_action),
               new Binding{target, command.run}, &free_binding);
  }
}

}  // namespace shell::gtk
