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

// Window actions of the Linux menu alone, with no standard action behind them.
inline constexpr std::string_view kLinuxPrint = "print";
inline constexpr std::string_view kLinuxFind = "find";
inline constexpr std::string_view kLinuxFindNext = "find-next";
inline constexpr std::string_view kLinuxFindPrevious = "find-previous";
inline constexpr std::string_view kLinuxShortcuts = "shortcuts";

// nullopt for actions with nothing to do on Linux (hiding the other applications).
std::optional<LinuxAction> linux_action(std::string_view standard_action);

// ⌘ → <Primary>, ⌃ → <Control>, ⌥ → <Alt>, ⇧ → <Shift>, in GTK's accelerator syntax.
std::string accelerator_text(const KeyEquivalent& key);

// The accelerator the item gets on Linux: its key equivalent, except that full screen
// takes F11 as Linux desktops do.
std::optional<std::string> linux_accelerator(const MenuItem& item);

struct LinuxMenuItem {
  // The displayed title in GTK's mnemonic syntax: the title's "&" mark becomes "_",
  // "&&" a plain "&", and a title's own "_" is doubled.
  std::string label;
  std::string action;  // detailed action name
  std::optional<std::string> accelerator;  // the one the menu shows
  std::vector<std::string> alternate_accelerators = {};
  friend bool operator==(const LinuxMenuItem&, const LinuxMenuItem&) = default;
};

struct LinuxSubmenu {
  std::string label;  // with a mnemonic: the title's own mark, else the usual one
  // Separators become section boundaries; sections left empty are dropped so no
  // divider is doubled.
  std::vector<std::vector<LinuxMenuItem>> sections;
};

// The application action that opens the Site Permissions window.
inline constexpr std::string_view kSitePermissionsAction = "site-permissions";

// The bar without the items that have no Linux meaning (the Services submenu, Hide
// Others), and with Site Permissions… beside About, where the application's own
// settings are looked for. Every submenu stays. What Linux users expect of a window
// showing web pages is added: File gets Print (Ctrl+P) before its other items, Edit
// ends with Find (Ctrl+F), Find Next (Ctrl+G, F3) and Find Previous (Shift+Ctrl+G,
// Shift+F3), View with Reload (Ctrl+R, F5), Back (Alt+Left) and Forward (Alt+Right),
// and Help offers Keyboard Shortcuts (Ctrl+?).
std::vector<LinuxSubmenu> linux_menu_bar(const MenuBar& bar);

// A label of the Linux menu as shown: its mnemonic mark gone, "__" a plain "_".
std::string without_mnemonic(std::string_view label);

// The accelerators a window acts on before its page sees the key: Back and Forward
// (WebKit's keyboard scrolling claims Alt and an arrow key even where nothing scrolls, so
// a page would never be seen to decline them), and Quit (a page that does not answer
// would keep it).
std::vector<std::string> linux_accelerators_before_page();

}  // namespace shell
