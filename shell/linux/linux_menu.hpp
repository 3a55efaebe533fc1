// How the standard menu appears on Linux desktops: GTK accelerators for the key
// equivalents, GAction names for the standard actions, and which items have no
// meaning there and are left out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/default_menu.hpp"

namespace shell {

// "app." actions work with no window; "win." actions act on the window whose menu or
// keyboard focus sent them, and so reach its web view.
enum class ActionScope { kApp, kWindow };

struct LinuxAction {
  ActionScope scope = ActionScope::kWindow;
  std::string_view name;  // as registered on the action map, e.g. "close"

  std::string detailed() const;  // as a menu item names it, e.g. "win.close"
  friend bool operator==(const LinuxAction&, const LinuxAction&) = default;
};

// nullopt for actions with nothing to do on Linux (hiding the other applications).
std::optional<LinuxAction> linux_action(std::string_view standard_action);

// ⌘ → <Primary>, ⌃ → <Control>, ⌥ → <Alt>, ⇧ → <Shift>, in GTK's accelerator syntax.
std::string accelerator_text(const KeyEquivalent& key);

// The accelerator the item gets on Linux: its key equivalent, except that full screen
// takes F11 as Linux desktops do.
std::optional<std::string> linux_accelerator(const MenuItem& item);

struct LinuxMenuItem {
  std::string label;   // the displayed title, "_" doubled since GTK reads one as a mnemonic
  std::string action;  // detailed action name
  std::optional<std::string> accelerator;  // the one the menu shows
  std::vector<std::string> alternate_accelerators = {};
  friend bool operator==(const LinuxMenuItem&, const LinuxMenuItem&) = default;
};

struct LinuxSubmenu {
  std::string label;
  // Separators become section boundaries; sections left empty are dropped so no
  // divider is doubled.
  std::vector<std::vector<LinuxMenuItem>> sections;
};

// The bar without the items that have no Linux meaning (the Services submenu, Hide
// Others). Every submenu stays, the empty Help menu included. View ends with what
// Linux users expect of a window showing web pages: Reload (Ctrl+R, F5), Back
// (Alt+Left) and Forward (Alt+Right).
std::vector<LinuxSubmenu> linux_menu_bar(const MenuBar& bar);

// The accelerators a window acts on before its page sees the key: Back and Forward
// (WebKit's keyboard scrolling claims Alt and an arrow key even where nothing scrolls, so
// a page would never be seen to decline them), and Quit (a page that does not answer
// would keep it).
std::vector<std::string> linux_accelerators_before_page();

}  // namespace shell
