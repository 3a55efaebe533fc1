// How the application's menu appears on Linux desktops: GTK accelerators for the key
// equivalents (and the keys Linux desktops use instead or as well), GAction names for
// the actions, GTK's mnemonic syntax for the titles. What the bar holds is the model's
// (application_menu(name, MenuDesktop::kLinux)); this shows it as it is.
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

// The accelerator the item gets on Linux: its key equivalent, except where Linux
// desktops use another key (F11 for full screen, Alt and an arrow for Back and Forward,
// Ctrl+? for the shortcuts).
std::optional<std::string> linux_accelerator(const MenuItem& item);

// The further keys Linux desktops give the item (F5 for Reload, F3 for Find Next).
std::vector<std::string> linux_alternate_accelerators(const MenuItem& item);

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

// The bar as GTK shows it: every submenu and item of `bar` in its order, translated.
// An item whose action has no Linux meaning (hiding the other applications) and a
// nested submenu (Services), which the Linux model leaves out, are not shown.
std::vector<LinuxSubmenu> linux_menu_bar(const MenuBar& bar);

// A label of the Linux menu as shown: its mnemonic mark gone, "__" a plain "_".
std::string without_mnemonic(std::string_view label);

// The accelerators a window acts on before its page sees the key: Back and Forward
// (WebKit's keyboard scrolling claims Alt and an arrow key even where nothing scrolls, so
// a page would never be seen to decline them), and Quit (a page that does not answer
// would keep it).
std::vector<std::string> linux_accelerators_before_page();

}  // namespace shell
