#include "shell/core/default_menu.hpp"

#include <utility>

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

MenuItem MenuItem::sub(std::shared_ptr<const Menu> menu) {
  MenuItem item;
  item.kind = MenuItemKind::kSubmenu;
  item.title = menu->title;
  item.submenu = std::move(menu);
  return item;
}

std::string display_title(std::string_view stored) {
  std::string shown;
  shown.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != '&') {
      shown += stored[i];
    } else if (i + 1 < stored.size() && stored[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  return shown;
}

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

std::string with_name(std::string_view word, std::string_view app_name) {
  return std::string(word) + " " + escape_mnemonics(app_name);
}

std::shared_ptr<const Menu> menu(std::string title, std::vector<MenuItem> items,
                                 MenuRole role = MenuRole::kNone) {
  return std::make_shared<const Menu>(Menu{std::move(title), role, std::move(items)});
}

}  // namespace

MenuBar default_menu(std::string_view app_name) {
  // Built in a fixed order: Window first, then Help, the application menu, File, Edit
  // and View, and the bar last.
  auto window = menu("Window",
                     {
                         MenuItem::standard("&Minimize", command('m'), kActionMinimize),
                         MenuItem::standard("Zoom", std::nullopt, kActionZoom),
                         MenuItem::separator(),
                         MenuItem::standard("C&lose Window", command('w'), kActionClose),
                     },
                     MenuRole::kWindow);

  auto help = menu("Help", {}, MenuRole::kHelp);

  auto services = menu("Services", {}, MenuRole::kServices);
  auto application =
      menu(escape_mnemonics(app_name),
           {
               MenuItem::standard(with_name("About", app_name), std::nullopt, kActionAbout),
               MenuItem::separator(),
               MenuItem::sub(services),
               MenuItem::separator(),
               MenuItem::standard(with_name("Hide", app_name), command('h'), kActionHide),
               MenuItem::standard("Hide Others",
                                  KeyEquivalent{'h', {Modifier::kOption, Modifier::kCommand}},
                                  kActionHideOthers),
               MenuItem::separator(),
               MenuItem::standard(with_name("Quit", app_name), command('q'), kActionTerminate),
           });

  auto file = menu("File", {MenuItem::standard("C&lose Window", command('w'), kActionClose)});

  auto edit =
      menu("Edit",
           {
               MenuItem::standard("Undo", command('z'), kActionUndo),
               MenuItem::standard(
                   "Redo", KeyEquivalent{'z', {Modifier::kShift, Modifier::kCommand}}, kActionRedo),
               MenuItem::separator(),
               MenuItem::standard("Cu&t", command('x'), kActionCut),
               MenuItem::standard("&Copy", command('c'), kActionCopy),
               MenuItem::standard("&Paste", command('v'), kActionPaste),
               MenuItem::standard("Select &All", command('a'), kActionSelectAll),
           });

  auto view = menu(
      "View", {
                  MenuItem::standard("Toggle Full Screen",
                                     KeyEquivalent{'f', {Modifier::kControl, Modifier::kCommand}},
                                     kActionToggleFullScreen),
              });

  return MenuBar{{application, file, edit, view, window, help}};
}

}  // namespace shell
