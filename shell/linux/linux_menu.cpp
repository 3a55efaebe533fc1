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

constexpr std::string_view kBackKey = "<Alt>Left";
constexpr std::string_view kForwardKey = "<Alt>Right";
// Quit is the application's, never the page's: WebKit hands a key to the page and
// waits, and a page whose script spins would keep the first Quit for ever.
constexpr std::string_view kQuitKey = "<Primary>q";

struct ActionMapping {
  std::string_view standard;
  LinuxAction linux;
  std::string_view accelerator = {};  // instead of the key equivalent
  std::string_view alternate = {};    // as well
};

// Quit belongs to the application, and so does Site Permissions (its window is the
// application's, over whichever window is active); everything else acts on one window
// or its web view.
constexpr std::array kActionMappings{
    ActionMapping{kActionAbout, {ActionScope::kWindow, "about"}},
    ActionMapping{kActionSitePermissions, {ActionScope::kApp, "site-permissions"}},
    ActionMapping{kActionHide, {ActionScope::kWindow, "hide"}},
    ActionMapping{kActionTerminate, {ActionScope::kApp, "quit"}},
    ActionMapping{kActionClose, {ActionScope::kWindow, "close"}},
    ActionMapping{kActionUndo, {ActionScope::kWindow, "undo"}},
    ActionMapping{kActionRedo, {ActionScope::kWindow, "redo"}},
    ActionMapping{kActionCut, {ActionScope::kWindow, "cut"}},
    ActionMapping{kActionCopy, {ActionScope::kWindow, "copy"}},
    ActionMapping{kActionPaste, {ActionScope::kWindow, "paste"}},
    ActionMapping{kActionSelectAll, {ActionScope::kWindow, "select-all"}},
    // ⌃⌘F would be plain Ctrl+F here, which pages use for find.
    ActionMapping{kActionToggleFullScreen, {ActionScope::kWindow, "toggle-fullscreen"}, "F11"},
    ActionMapping{kActionMinimize, {ActionScope::kWindow, "minimize"}},
    ActionMapping{kActionZoom, {ActionScope::kWindow, "zoom"}},
    ActionMapping{kActionPrint, {ActionScope::kWindow, "print"}},
    ActionMapping{kActionFind, {ActionScope::kWindow, "find"}},
    ActionMapping{kActionFindNext, {ActionScope::kWindow, "find-next"}, {}, "F3"},
    ActionMapping{kActionFindPrevious, {ActionScope::kWindow, "find-previous"}, {}, "<Shift>F3"},
    ActionMapping{kActionReload, {ActionScope::kWindow, "reload"}, {}, "F5"},
    ActionMapping{kActionGoBack, {ActionScope::kWindow, "back"}, kBackKey},
    ActionMapping{kActionGoForward, {ActionScope::kWindow, "forward"}, kForwardKey},
    ActionMapping{kActionShowShortcuts, {ActionScope::kWindow, "shortcuts"}, "<Primary>question"},
};

const ActionMapping* mapping_of(std::string_view standard_action) {
  for (const auto& mapping : kActionMappings) {
    if (mapping.standard == standard_action) return &mapping;
  }
  return nullptr;
}

// The stored title's marks become GTK's "_", and its own "_" are doubled.
std::string gtk_label(const MnemonicText& title) {
  std::string label;
  auto mark = title.marked.begin();
  for (std::size_t i = 0; i < title.shown.size(); ++i) {
    if (mark != title.marked.end() && *mark == i) {
      label += '_';
      ++mark;
    }
    if (title.shown[i] == '_') label += '_';
    label += title.shown[i];
  }
  return label;
}

std::string gtk_label(std::string_view stored) { return gtk_label(read_mnemonics(stored)); }

// The usual mnemonic of a submenu title: its first letter.
std::string submenu_label(std::string_view stored) {
  const MnemonicText title = read_mnemonics(stored);
  std::string label = gtk_label(title);
  if (!title.marked.empty() || label.empty() || label.front() == '_') return label;
  return "_" + label;
}

}  // namespace

std::optional<LinuxAction> linux_action(std::string_view standard_action) {
  const ActionMapping* mapping = mapping_of(standard_action);
  return mapping != nullptr ? std::optional(mapping->linux) : std::nullopt;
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
  const ActionMapping* mapping = mapping_of(item.action);
  if (mapping != nullptr && !mapping->accelerator.empty()) return std::string(mapping->accelerator);
  if (!item.key) return std::nullopt;
  return accelerator_text(*item.key);
}

std::vector<std::string> linux_alternate_accelerators(const MenuItem& item) {
  if (item.kind != MenuItemKind::kStandard) return {};
  const ActionMapping* mapping = mapping_of(item.action);
  if (mapping == nullptr || mapping->alternate.empty()) return {};
  return {std::string(mapping->alternate)};
}

std::vector<LinuxSubmenu> linux_menu_bar(const MenuBar& bar) {
  std::vector<LinuxSubmenu> linux_bar;
  for (const auto& menu : bar.menus) {
    LinuxSubmenu submenu{submenu_label(translated_title(menu->title)), {{}}};
    for (const auto& item : menu->items) {
      if (item.kind == MenuItemKind::kSeparator) {
        if (!submenu.sections.back().empty()) submenu.sections.emplace_back();
        continue;
      }
      // The only nested submenu is Services, which the Linux desktop does not offer.
      if (item.kind != MenuItemKind::kStandard) continue;
      auto action = linux_action(item.action);
      if (!action) continue;
      submenu.sections.back().push_back(LinuxMenuItem{gtk_label(translated_title(item.title)),
                                                      action->detailed(), linux_accelerator(item),
                                                      linux_alternate_accelerators(item)});
    }
    if (submenu.sections.back().empty()) submenu.sections.pop_back();
    linux_bar.push_back(std::move(submenu));
  }
  return linux_bar;
}

std::string without_mnemonic(std::string_view label) { return read_mnemonics(label, '_').shown; }

// Back and Forward use the same constants as their menu items, so the two lists stay in step.
std::vector<std::string> linux_accelerators_before_page() {
  return {std::string(kBackKey), std::string(kForwardKey), std::string(kQuitKey)};
}

}  // namespace shell
