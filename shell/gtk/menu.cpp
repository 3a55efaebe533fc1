/*
 * Builds the application's menu bar and the actions behind it. install_default_menu turns the menu
 * model into GMenu items that name actions, then registers the application's actions and the
 * accelerators. install_window_actions gives a window its own set of actions, all sharing one
 * ActionTarget. Menu items and accelerators meet the code only through action names, which both
 * sides take from the same Linux mapping.
 */
#include "shell/gtk/menu.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "shell/core/closing.hpp"
#include "shell/linux/linux_menu.hpp"
#include "shell/gtk/window_state.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

namespace {

// What the window actions act on. It lives as long as the window (the window owns
// it); the view may go first.
struct ActionTarget {
  GtkWindow* window = nullptr;
  glib::WeakPtr<WebKitWebView> web_view;
  std::string program_name;
  std::string version;

  // The name and version are copied, so `package` is needed only during the call.
  ActionTarget(GtkWindow* w, WebKitWebView* v, const PackageInfo& package)
      : window(w), web_view(v), program_name(package.name),
        version(package.version.to_string()) {}
  // Null once the view is gone while the window still stands; the page actions below check for it
  // and then do nothing.
  WebKitWebView* view() const { return web_view.get(); }
};

void show_about(ActionTarget& t) {
  // Name and version only: no rights notice, no credits. Joining the application lets
  // its accelerators (Quit) work while the dialog has the focus. The window's icon is
  // the logo; without one GTK would show its missing-image icon there.
  gtk_show_about_dialog(t.window, "application", gtk_window_get_application(t.window),
                        "program-name", t.program_name.c_str(), "version", t.version.c_str(),
                        "logo", gtk_window_get_icon(t.window), nullptr);
}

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

// Adapts a function on ActionTarget to GIO's activate signature. `data` must be an ActionTarget,
// so this fits the window actions only; the application's actions are registered with the
// application as their data.
template <void (*kRun)(ActionTarget&)>
void activate(GSimpleAction*, GVariant*, gpointer data) {
  kRun(*static_cast<ActionTarget*>(data));
}

void quit(GSimpleAction*, GVariant*, gpointer app) {
  // The loop ends with the last window and g_application_run returns 0.
  const glib::GListPtr windows(g_list_copy(gtk_application_get_windows(GTK_APPLICATION(app))));
  // The walk below uses a copy of the list, because closing a window can take it out of the
  // application's own list.
  switch (quit_step(g_list_length(windows.get()))) {
    case QuitStep::kEndNow:
      g_application_quit(G_APPLICATION(app));
      return;
    case QuitStep::kCloseEachWindow:
      for (GList* w = windows.get(); w != nullptr; w = w->next) {
        // Asks the window to close as its close button would, so a delete-event handler can still
        // refuse.
        gtk_window_close(GTK_WINDOW(w->data));
      }
      return;
  }
}

struct ActionEntry {
  std::string_view standard_action;
  ActivateFn activate;
};

// Hide has no application-wide meaning on Linux desktops; it minimises the window,
// as Minimize does.
constexpr ActionEntry kWindowActions[] = {
    {kActionAbout, activate<show_about>},
    {kActionHide, activate<iconify>},
    {kActionClose, activate<close_window>},
    {kActionUndo, activate<edit<kUndo>>},
    {kActionRedo, activate<edit<kRedo>>},
    {kActionCut, activate<edit<kCut>>},
    {kActionCopy, activate<edit<kCopy>>},
    {kActionPaste, activate<edit<kPaste>>},
    {kActionSelectAll, activate<edit<kSelectAll>>},
    {kActionToggleFullScreen, activate<toggle_full_screen>},
    {kActionMinimize, activate<iconify>},
    {kActionZoom, activate<zoom>},
    {kActionReload, activate<reload>},
    {kActionGoBack, activate<go_back>},
    {kActionGoForward, activate<go_forward>},
};

constexpr ActionEntry kAppActions[] = {
    {kActionTerminate, quit},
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

void install_default_menu(GtkApplication* app, const MenuBar& bar) {
  const auto linux_bar = linux_menu_bar(bar);

  glib::GObjectPtr<GMenu> menubar(g_menu_new());
  // Gathered over the whole bar first and keyed by action name, because setting accelerators
  // replaces all that an action had. Setting them item by item would leave only the last item's.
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
        // Keeps the order of first appearance and drops repeats: Ctrl+W from two items of one
        // action is listed once. The order matters, as GTK treats the first accelerator as the
        // primary one, which menus may display.
        auto add = [&list](const std::string& accel) {
          if (std::find(list.begin(), list.end(), accel) == list.end()) list.push_back(accel);
        };
        add(*item.accelerator);
        for (const auto& alternate : item.alternate_accelerators) add(alternate);
      }
      // An unnamed section is set apart from its neighbours by a separator.
      g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(items.get()));
    }
    g_menu_append_submenu(menubar.get(), submenu.label.c_str(), G_MENU_MODEL(menu.get()));
  }
  gtk_application_set_menubar(app, G_MENU_MODEL(menubar.get()));

  const auto app_entries = entries_of(kAppActions, ActionScope::kApp);
  // The last argument reaches quit as its `app`.
  g_action_map_add_action_entries(G_ACTION_MAP(app), app_entries.data(),
                                  static_cast<gint>(app_entries.size()), app);

  for (const auto& [action, list] : accels) {
    std::vector<const gchar*> texts;
    for (const auto& text : list) texts.push_back(text.c_str());
    // GTK expects a null-terminated array. The pointers refer to strings in `accels`, which stays
    // unchanged during this loop.
    texts.push_back(nullptr);
    gtk_application_set_accels_for_action(app, action.c_str(), texts.data());
  }
}

void install_window_actions(GtkApplicationWindow* window, WebKitWebView* view,
                            const PackageInfo& package) {
  auto* target = new ActionTarget(GTK_WINDOW(window), view, package);
  // The window deletes the target when it is finalized, so the pointer given to the actions below
  // needs no other owner.
  g_object_set_data_full(G_OBJECT(window), "brivane-action-target", target,
                         [](gpointer data) { delete static_cast<ActionTarget*>(data); });
  const auto entries = entries_of(kWindowActions, ActionScope::kWindow);
  g_action_map_add_action_entries(G_ACTION_MAP(window), entries.data(),
                                  static_cast<gint>(entries.size()), target);
}

}  // namespace shell::gtk
