/*
 * Translates the standard menu bar into plain data for a GTK menu; nothing here calls GTK.
 * linux_menu_bar walks the menus in order, maps their actions through linux_action, drops items
 * without a mapping, and converts titles with gtk_label and keys with linux_accelerator. Entries
 * that exist only on Linux are added around the translated ones. Labels therefore leave here in
 * "_" mnemonic syntax, which without_mnemonic turns back into the shown text.
 */
#include "shell/linux/linux_menu.hpp"

#include <array>
#include <utility>

#include "shell/core/translate.hpp"

namespace shell {

// The prefix names the action group in which GTK looks the action up, so it has to agree with the
// map the action is registered on.
std::string LinuxAction::detailed() const {
  return std::string(scope == ActionScope::kApp ? "app." : "win.") + std::string(name);
}

namespace {

// A row of the table that linux_action searches. Both names are views, so they must refer to text
// that lives as long as the program, as string literals do.
struct ActionMapping {
  std::string_view standard;
  LinuxAction linux;
};

// Quit belongs to the application; everything else acts on one window or its web view.
constexpr std::array kActionMappings{
    ActionMapping{kActionAbout, {ActionScope::kWindow, "about"}},
    ActionMapping{kActionHide, {ActionScope::kWindow, "hide"}},
    ActionMapping{kActionTerminate, {ActionScope::kApp, "quit"}},
    ActionMapping{kActionClose, {ActionScope::kWindow, "close"}},
    ActionMapping{kActionUndo, {ActionScope::kWindow, "undo"}},
    ActionMapping{kActionRedo, {ActionScope::kWindow, "redo"}},
    ActionMapping{kActionCut, {ActionScope::kWindow, "cut"}},
    ActionMapping{kActionCopy, {ActionScope::kWindow, "copy"}},
    ActionMapping{kActionPaste, {ActionScope::kWindow, "paste"}},
    ActionMapping{kActionSelectAll, {ActionScope::kWindow, "select-all"}},
    ActionMapping{kActionToggleFullScreen, {ActionScope::kWindow, "toggle-fullscreen"}},
    ActionMapping{kActionMinimize, {ActionScope::kWindow, "minimize"}},
    ActionMapping{kActionZoom, {ActionScope::kWindow, "zoom"}},
    ActionMapping{kActionReload, {ActionScope::kWindow, "reload"}},
    ActionMapping{kActionGoBack, {ActionScope::kWindow, "back"}},
    ActionMapping{kActionGoForward, {ActionScope::kWindow, "forward"}},
};

// Compared with a menu's stored title before translation, so these must not go through tr().
constexpr std::string_view kFileMenu = "File";
constexpr std::string_view kEditMenu = "Edit";
constexpr std::string_view kViewMenu = "View";
constexpr std::string_view kBackKey = "<Alt>Left";
constexpr std::string_view kForwardKey = "<Alt>Right";
// Quit is the application's, never the page's: WebKit hands a key to the page and
// waits, and a page whose script spins would keep the first Quit for ever.
constexpr std::string_view kQuitKey = "<Primary>q";

// For standard actions. The result of linux_action is dereferenced unchecked, so the action must
// have a row in kActionMappings.
LinuxMenuItem item(std::string label, std::string_view action, std::string accelerator,
                   std::vector<std::string> alternates = {}) {
  return LinuxMenuItem{std::move(label), linux_action(action)->detailed(), std::move(accelerator),
                       std::move(alternates)};
}

// For actions without a row in kActionMappings: the name is used as given, in the window's scope.
LinuxMenuItem window_item(std::string label, std::string_view action, std::string accelerator,
                          std::vector<std::string> alternates = {}) {
  return LinuxMenuItem{std::move(label), LinuxAction{ActionScope::kWindow, action}.detailed(),
                       std::move(accelerator), std::move(alternates)};
}

// These labels are already in GTK syntax and must bypass gtk_label, which would double their "_"
// and lose the mnemonic.
std::vector<LinuxMenuItem> linux_view_additions() {
  return {
      item(tr("_Reload"), kActionReload, "<Primary>r", {"F5"}),
      item(tr("_Back"), kActionGoBack, std::string(kBackKey)),
      item(tr("_Forward"), kActionGoForward, std::string(kForwardKey)),
  };
}

std::vector<LinuxMenuItem> linux_find_additions() {
  return {
      window_item(tr("_Find…"), kLinuxFind, "<Primary>f"),
      window_item(tr("Find _Next"), kLinuxFindNext, "<Primary>g", {"F3"}),
      window_item(tr("Find Pre_vious"), kLinuxFindPrevious, "<Primary><Shift>g", {"<Shift>F3"}),
  };
}

// "&x" marks x as the mnemonic, "&&" is a plain "&"; a lone "&" at the end marks nothing.
std::string gtk_label(std::string_view stored) {
  // For example, "Save && E&xit_1" becomes "Save & E_xit__1".
  std::string label;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    if (c == '_') {
      label += "__";
    } else if (c != '&') {
      label += c;
    } else if (i + 1 < stored.size() && stored[i + 1] == '&') {
      label += '&';
      // Steps over the second "&", which would otherwise be read as a mark for the character after
      // it.
      ++i;
    } else if (i + 1 < stored.size()) {
      // Adds just the mark; the marked character itself follows in the next round.
      label += '_';
    }
  }
  return label;
}

// Tells whether an "&" marks a character. Pairs are skipped whole, so "R&&D" has no mark while
// "R&&&D" marks the D; a lone "&" at the end does not count.
bool has_mark(std::string_view stored) {
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != '&') continue;
    if (i + 1 < stored.size() && stored[i + 1] != '&') return true;
    ++i;
  }
  return false;
}

// The usual mnemonic of a submenu title: its first letter.
std::string submenu_label(std::string_view stored) {
  std::string label = gtk_label(stored);
  // With no mark of its own, a label that starts with "_" starts with an escaped "__", and one
  // more in front would change how the underscores pair up. An ordinary "File" becomes "_File".
  if (has_mark(stored) || label.empty() || label.front() == '_') return label;
  return "_" + label;
}

}  // namespace

std::optional<LinuxAction> linux_action(std::string_view standard_action) {
  for (const auto& mapping : kActionMappings) {
    if (mapping.standard == standard_action) return mapping.linux;
  }
  return std::nullopt;
}

// Modifiers are written in this fixed order, so equal keys give equal text: Command and Shift with
// "z" give "<Primary><Shift>z".
std::string accelerator_text(const KeyEquivalent& key) {
  std::string text;
  if (key.modifiers.contains(Modifier::kCommand)) text += "<Primary>";
  if (key.modifiers.contains(Modifier::kControl)) text += "<Control>";
  if (key.modifiers.contains(Modifier::kOption)) text += "<Alt>";
  if (key.modifiers.contains(Modifier::kShift)) text += "<Shift>";
  text += key.key;
  return text;
}

std::optional<std::string> linux_accelerator(const MenuItem& item) {
  if (item.kind != MenuItemKind::kStandard) return std::nullopt;
  // ⌃⌘F would be plain Ctrl+F here, which pages use for find.
  if (item.action == kActionToggleFullScreen) return "F11";
  if (!item.key) return std::nullopt;
  return accelerator_text(*item.key);
}

std::vector<LinuxSubmenu> linux_menu_bar(const MenuBar& bar) {
  std::vector<LinuxSubmenu> linux_bar;
  for (const auto& menu : bar.menus) {
    // Starts with one empty section, so that sections.back() is valid throughout the loop.
    LinuxSubmenu submenu{submenu_label(translated_title(menu->title)), {{}}};
    if (menu->title == kFileMenu) {
      submenu.sections.back().push_back(window_item(tr("_Print…"), kLinuxPrint, "<Primary>p"));
      // Opens a new section so that a divider separates Print from the menu's own items.
      submenu.sections.emplace_back();
    }
    for (const auto& item : menu->items) {
      if (item.kind == MenuItemKind::kSeparator) {
        // A new section opens only after a filled one, so leading separators, doubled ones and
        // those around dropped items add nothing: A, separator, dropped item, separator, B gives
        // [A] and [B].
        if (!submenu.sections.back().empty()) submenu.sections.emplace_back();
        continue;
      }
      // The only nested submenu is Services, which the Linux desktop does not offer.
      if (item.kind != MenuItemKind::kStandard) continue;
      auto action = linux_action(item.action);
      if (!action) continue;
      submenu.sections.back().push_back(LinuxMenuItem{gtk_label(translated_title(item.title)),
                                                      action->detailed(), linux_accelerator(item)});
      if (item.action == kActionAbout) {
        submenu.sections.back().push_back(LinuxMenuItem{
            tr("Site Permissions…"),
            LinuxAction{ActionScope::kApp, kSitePermissionsAction}.detailed(), std::nullopt});
      }
    }
    // Only the last section can be empty, after a closing separator or when no item was kept. It
    // has to go before the additions below, which are pushed as sections of their own.
    if (submenu.sections.back().empty()) submenu.sections.pop_back();
    if (menu->title == kEditMenu) submenu.sections.push_back(linux_find_additions());
    if (menu->title == kViewMenu) submenu.sections.push_back(linux_view_additions());
    // Help is recognised by its role, not by its title as the other menus are.
    if (menu->role == MenuRole::kHelp) {
      submenu.sections.push_back(
          {window_item(tr("_Keyboard Shortcuts"), kLinuxShortcuts, "<Primary>question")});
    }
    linux_bar.push_back(std::move(submenu));
  }
  return linux_bar;
}

// "Find Pre_vious" gives "Find Previous" and "a__b" gives "a_b"; a single "_" at the end is
// dropped.
std::string without_mnemonic(std::string_view label) {
  std::string shown;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '_') {
      shown += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '_') {
      shown += '_';
      ++i;
    }
  }
  return shown;
}

// Back and Forward use the same constants as their menu items, so the two lists stay in step.
std::vector<std::string> linux_accelerators_before_page() {
  return {std::string(kBackKey), std::string(kForwardKey), std::string(kQuitKey)};
}

}  // namespace shell
