/*
 * Builds menu bars as plain data and turns stored titles into text for the user. default_menu and
 * application_menu both go through build_menu and differ only in the MenuShape they pass, whose
 * switches add or leave out groups of items. Titles are kept in English with "&" marking
 * mnemonics, and the application's name is escaped before it enters one. translated_title works on
 * that stored form and display_title drops the marks, so translation has to come first. Menus are
 * shared as const, so a menu's items must be complete before it is made.
 */
#include "shell/core/default_menu.hpp"

#include <array>
#include <utility>

#include "shell/core/translate.hpp"

namespace shell {

MenuItem MenuItem::standard(std::string title, std::optional<KeyEquivalent> key,
                            std::string_view action) {
  MenuItem item;
  item.kind = MenuItemKind::kStandard;
  item.title = std::move(title);
  item.key = key;
  item.action = std::string(action);
  return item;
}

MenuItem MenuItem::separator() { return MenuItem{}; }

// `menu` must not be null: its title is read before the pointer is moved into the item.
MenuItem MenuItem::sub(std::shared_ptr<const Menu> menu) {
  MenuItem item;
  item.kind = MenuItemKind::kSubmenu;
  item.title = menu->title;
  item.submenu = std::move(menu);
  return item;
}

// One pass over the bytes: "&Copy" gives "Copy" with position 0 marked, "C&lose" gives "Close"
// with 1, and "A&&B" gives "A&B" with nothing marked. A mark at the very end matches no branch and
// is dropped.
MnemonicText read_mnemonics(std::string_view text, char mark) {
  MnemonicText read;
  read.shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != mark) {
      read.shown += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == mark) {
      read.shown += mark;
      // Steps over the second mark, which would otherwise be read as the start of a mnemonic.
      ++i;
    } else if (i + 1 < text.size()) {
      // The marked character is not appended yet, so the present length is the position it will
      // get, counted in bytes.
      read.marked.push_back(read.shown.size());
    }
  }
  return read;
}

std::string display_title(std::string_view stored) { return read_mnemonics(stored).shown; }

// The reverse of display_title: "A&B" becomes "A&&B", which reads back as "A&B".
std::string escape_mnemonics(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '&') escaped += '&';
    escaped += c;
  }
  return escaped;
}

namespace {

KeyEquivalent command(char key) { return {key, {Modifier::kCommand}}; }

// The items that carry the application's name. The model keeps the English title;
// the translation puts the same name into the translated pattern.
constexpr std::array<std::string_view, 3> kNamedTitles{
    SHELL_TEXT("About %s"), SHELL_TEXT("Hide %s"), SHELL_TEXT("Quit %s")};

// Takes a name already escaped. Only the first "%s" is replaced; a pattern without one comes back
// unchanged, so without the name.
std::string fill_name(std::string_view pattern, std::string_view escaped_name) {
  const auto at = pattern.find("%s");
  if (at == std::string_view::npos) return std::string(pattern);
  return std::string(pattern.substr(0, at)) + std::string(escaped_name) +
         std::string(pattern.substr(at + 2));
}

std::string with_name(std::string_view pattern, std::string_view app_name) {
  return fill_name(pattern, escape_mnemonics(app_name));
}

std::shared_ptr<const Menu> menu(std::string title, std::vector<MenuItem> items,
                                 MenuRole role = MenuRole::kNone) {
  return std::make_shared<const Menu>(Menu{std::move(title), role, std::move(items)});
}

}  // namespace

std::string translated_title(std::string_view stored) {
  // A title of its own first: "Hide Others" is not "Hide %s" for a product "Others".
  const std::string english(stored);
  // A result equal to the English text counts as untranslated, and the named patterns are tried
  // next.
  const char* own = tr(english.c_str());
  if (english != own) return own;
  for (std::string_view pattern : kNamedTitles) {
    // Each pattern in the list must hold "%s", as the position is used unchecked. For "About %s"
    // the prefix is "About " and the suffix is empty.
    const auto at = pattern.find("%s");
    const auto prefix = pattern.substr(0, at);
    const auto suffix = pattern.substr(at + 2);
    // Strictly longer, so that at least one byte is left for the name: "Quit " alone does not
    // match.
    if (stored.size() > prefix.size() + suffix.size() && stored.starts_with(prefix) &&
        stored.ends_with(suffix)) {
      const std::string id(pattern);
      // The name cut out of the stored title is still escaped, so fill_name puts it in; with_name
      // would double its "&" a second time.
      return fill_name(tr(id.c_str()),
                       stored.substr(prefix.size(), stored.size() - prefix.size() - suffix.size()));
    }
  }
  return english;
}

namespace {

// What a menu bar holds beyond, or leaves out of, the standard one.
struct MenuShape {
  // These defaults are the standard menu, which default_menu passes untouched; shape_for overrides
  // only the fields it names.
  bool services_and_hide_others = true;
  bool site_permissions = false;
  bool browsing = false;  // print, find, reload, back and forward, the shortcuts
};

MenuShape shape_for(MenuDesktop desktop) {
  switch (desktop) {
    case MenuDesktop::kMacOS:
      return {.site_permissions = true};
    case MenuDesktop::kLinux:
      return {.services_and_hide_others = false, .site_permissions = true, .browsing = true};
  }
  return {};
}

// Separators go only between groups that have items, so a group the shape leaves out causes no
// leading or doubled one. On Linux, where Services is empty, the application menu becomes About,
// Site Permissions…, separator, Hide, separator, Quit.
std::vector<MenuItem> joined(std::vector<std::vector<MenuItem>> groups) {
  std::vector<MenuItem> items;
  for (auto& group : groups) {
    if (group.empty()) continue;
    if (!items.empty()) items.push_back(MenuItem::separator());
    for (auto& item : group) items.push_back(std::move(item));
  }
  return items;
}

MenuBar build_menu(std::string_view app_name, const MenuShape& shape) {
  // Built in a fixed order: Window first, then Help, the application menu, File, Edit
  // and View, and the bar last.
  auto window =
      menu(SHELL_TEXT("Window"),
           {
               MenuItem::standard(SHELL_TEXT("&Minimize"), command('m'), kActionMinimize),
               MenuItem::standard(SHELL_TEXT("Zoom"), std::nullopt, kActionZoom),
               MenuItem::separator(),
               MenuItem::standard(SHELL_TEXT("C&lose Window"), command('w'), kActionClose),
           },
           MenuRole::kWindow);

  std::vector<MenuItem> help_items;
  if (shape.browsing) {
    help_items.push_back(
        MenuItem::standard(SHELL_TEXT("&Keyboard Shortcuts"), std::nullopt, kActionShowShortcuts));
  }
  // Without browsing this menu has no items of its own, but it keeps its place in the bar and its
  // role.
  auto help = menu(SHELL_TEXT("Help"), std::move(help_items), MenuRole::kHelp);

  std::vector<MenuItem> about{
      MenuItem::standard(with_name(kNamedTitles[0], app_name), std::nullopt, kActionAbout)};
  if (shape.site_permissions) {
    about.push_back(
        MenuItem::standard(SHELL_TEXT("Site Permissions…"), std::nullopt, kActionSitePermissions));
  }
  std::vector<MenuItem> services;
  std::vector<MenuItem> hiding{
      MenuItem::standard(with_name(kNamedTitles[1], app_name), command('h'), kActionHide)};
  if (shape.services_and_hide_others) {
    services.push_back(MenuItem::sub(menu(SHELL_TEXT("Services"), {}, MenuRole::kServices)));
    hiding.push_back(MenuItem::standard(SHELL_TEXT("Hide Others"),
                                        KeyEquivalent{'h', {Modifier::kOption, Modifier::kCommand}},
                                        kActionHideOthers));
  }
  // A menu's title is in stored form like an item's, so the name is escaped here too.
  auto application = menu(escape_mnemonics(app_name),
                          joined({std::move(about),
                                  std::move(services),
                                  std::move(hiding),
                                  {MenuItem::standard(with_name(kNamedTitles[2], app_name),
                                                      command('q'), kActionTerminate)}}));

  std::vector<MenuItem> printing;
  if (shape.browsing) {
    printing.push_back(MenuItem::standard(SHELL_TEXT("&Print…"), command('p'), kActionPrint));
  }
  // With no printing group, Close Window stands alone without a separator. The Window menu holds
  // the same item, so a change to its key or action belongs in both.
  auto file =
      menu(SHELL_TEXT("File"),
           joined({std::move(printing),
                   {MenuItem::standard(SHELL_TEXT("C&lose Window"), command('w'), kActionClose)}}));

  std::vector<MenuItem> finding;
  if (shape.browsing) {
    finding = {
        MenuItem::standard(SHELL_TEXT("&Find…"), command('f'), kActionFind),
        MenuItem::standard(SHELL_TEXT("Find &Next"), command('g'), kActionFindNext),
        MenuItem::standard(SHELL_TEXT("Find Pre&vious"),
                           KeyEquivalent{'g', {Modifier::kShift, Modifier::kCommand}},
                           kActionFindPrevious),
    };
  }
  auto edit =
      menu(SHELL_TEXT("Edit"),
           joined({
               {
                   MenuItem::standard(SHELL_TEXT("Undo"), command('z'), kActionUndo),
                   MenuItem::standard(SHELL_TEXT("Redo"),
                                      KeyEquivalent{'z', {Modifier::kShift, Modifier::kCommand}},
                                      kActionRedo),
               },
               {
                   MenuItem::standard(SHELL_TEXT("Cu&t"), command('x'), kActionCut),
                   MenuItem::standard(SHELL_TEXT("&Copy"), command('c'), kActionCopy),
                   MenuItem::standard(SHELL_TEXT("&Paste"), command('v'), kActionPaste),
                   MenuItem::standard(SHELL_TEXT("Select &All"), command('a'), kActionSelectAll),
               },
               std::move(finding),
           }));

  std::vector<MenuItem> history;
  if (shape.browsing) {
    history = {
        MenuItem::standard(SHELL_TEXT("&Reload"), command('r'), kActionReload),
        MenuItem::standard(SHELL_TEXT("&Back"), std::nullopt, kActionGoBack),
        MenuItem::standard(SHELL_TEXT("&Forward"), std::nullopt, kActionGoForward),
    };
  }
  auto view =
      menu(SHELL_TEXT("View"),
           joined({{MenuItem::standard(SHELL_TEXT("Toggle Full Screen"),
                                       KeyEquivalent{'f', {Modifier::kControl, Modifier::kCommand}},
                                       kActionToggleFullScreen)},
                   std::move(history)}));

  // The order of the bar, which is not the order the menus were built in.
  return MenuBar{{application, file, edit, view, window, help}};
}

}  // namespace

MenuBar default_menu(std::string_view app_name) { return build_menu(app_name, MenuShape{}); }

MenuBar application_menu(std::string_view app_name, MenuDesktop desktop) {
  return build_menu(app_name, shape_for(desktop));
}

}  // namespace shell
