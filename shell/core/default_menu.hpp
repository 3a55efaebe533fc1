// The standard application menu as data: titles, key equivalents and the standard action
// each item sends, and the application's own menu bar made from it for each desktop.
// Backends show it as it is; nothing here knows a platform's menu classes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class Modifier : std::uint8_t {
  kCommand = 1 << 0,
  kOption = 1 << 1,
  kControl = 1 << 2,
  kShift = 1 << 3,
};

class ModifierSet {
 public:
  constexpr ModifierSet() = default;
  constexpr ModifierSet(std::initializer_list<Modifier> modifiers) {
    for (Modifier m : modifiers) bits_ |= static_cast<std::uint8_t>(m);
  }

  constexpr bool contains(Modifier m) const { return (bits_ & static_cast<std::uint8_t>(m)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  friend constexpr bool operator==(ModifierSet, ModifierSet) = default;

 private:
  std::uint8_t bits_ = 0;
};

struct KeyEquivalent {
  char key = 0;  // the lower-case letter
  ModifierSet modifiers;
  friend bool operator==(const KeyEquivalent&, const KeyEquivalent&) = default;
};

// Standard actions, named by the message the macOS responder chain carries.
inline constexpr std::string_view kActionAbout = "orderFrontStandardAboutPanel:";
inline constexpr std::string_view kActionHide = "hide:";
inline constexpr std::string_view kActionHideOthers = "hideOtherApplications:";
inline constexpr std::string_view kActionTerminate = "terminate:";
inline constexpr std::string_view kActionClose = "performClose:";
inline constexpr std::string_view kActionUndo = "undo:";
inline constexpr std::string_view kActionRedo = "redo:";
inline constexpr std::string_view kActionCut = "cut:";
inline constexpr std::string_view kActionCopy = "copy:";
inline constexpr std::string_view kActionPaste = "paste:";
inline constexpr std::string_view kActionSelectAll = "selectAll:";
inline constexpr std::string_view kActionToggleFullScreen = "toggleFullScreen:";
inline constexpr std::string_view kActionMinimize = "performMiniaturize:";
inline constexpr std::string_view kActionZoom = "performZoom:";
// The application's own items, named in the same style; the standard menu has none
// of them.
inline constexpr std::string_view kActionReload = "reload:";
inline constexpr std::string_view kActionGoBack = "goBack:";
inline constexpr std::string_view kActionGoForward = "goForward:";
inline constexpr std::string_view kActionPrint = "print:";
inline constexpr std::string_view kActionFind = "find:";
inline constexpr std::string_view kActionFindNext = "findNext:";
inline constexpr std::string_view kActionFindPrevious = "findPrevious:";
inline constexpr std::string_view kActionShowShortcuts = "showKeyboardShortcuts:";
inline constexpr std::string_view kActionSitePermissions = "showSitePermissions:";

// The system fills or extends these submenus itself.
enum class MenuRole { kNone, kServices, kWindow, kHelp };

struct Menu;

enum class MenuItemKind { kStandard, kSeparator, kSubmenu };

struct MenuItem {
  MenuItemKind kind = MenuItemKind::kSeparator;
  std::string title;  // stored form, "&" marking a mnemonic; empty for a separator
  std::optional<KeyEquivalent> key;
  std::string action;                   // kStandard only
  std::shared_ptr<const Menu> submenu;  // kSubmenu only

  static MenuItem standard(std::string title, std::optional<KeyEquivalent> key,
                           std::string_view action);
  static MenuItem separator();
  static MenuItem sub(std::shared_ptr<const Menu> menu);
};

struct Menu {
  std::string title;
  MenuRole role = MenuRole::kNone;
  std::vector<MenuItem> items;
};

struct MenuBar {
  std::vector<std::shared_ptr<const Menu>> menus;
};

// A title in a mnemonic syntax, read: `mark` before a character marks it, doubled it
// is the character itself, and alone at the end it marks nothing. The one reader of
// the stored titles ("&") and of GTK's labels ("_").
struct MnemonicText {
  std::string shown;
  std::vector<std::size_t> marked;  // positions in `shown` of the marked characters
};
MnemonicText read_mnemonics(std::string_view text, char mark = '&');

// A single "&" is removed; "&&" displays as one "&".
std::string display_title(std::string_view stored);

// Doubles every "&" so the text displays unchanged.
std::string escape_mnemonics(std::string_view text);

// The six standard submenus; `app_name` titles the application menu and goes into
// the About, Hide and Quit items.
MenuBar default_menu(std::string_view app_name);

// The desktop whose conventions a menu bar follows.
enum class MenuDesktop { kMacOS, kLinux };

// The menu bar the application shows: the standard one with Site Permissions… after
// About, where an application's own settings are looked for. On Linux also what users
// expect of a window showing web pages: File begins with Print…, Edit ends with
// Find…, Find Next and Find Previous, View with Reload, Back and Forward, and Help
// offers Keyboard Shortcuts; and without what Linux desktops have no meaning for
// (the Services submenu, Hide Others). Every item names its action.
MenuBar application_menu(std::string_view app_name, MenuDesktop desktop);

// A stored title in the user's language, mnemonic marks included: the English titles
// are the catalogue's message ids, and "About <name>" (Hide, Quit) keeps its name.
std::string translated_title(std::string_view stored);

}  // namespace shell
