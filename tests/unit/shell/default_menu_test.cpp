/*
 * Checks how mnemonic marks in menu titles are read, shown and escaped, and what the standard and
 * per-desktop menu bars contain. The menu tests flatten each menu with rows() and compare it with
 * a written list through expect_rows(), which looks at stored titles, keys and actions. Several
 * expectations for application_menu are built from default_menu, so the two are held together.
 * Roles and the items of submenus are not part of a row and are checked separately.
 */
#include "shell/core/default_menu.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell {
namespace {

struct TitleCase {
  std::string stored;
  std::string shown;
};

// Marks are read from left to right: a pair gives one ampersand and a lone one vanishes. In "&&&x"
// the first two make "&" and the third is dropped, which leaves "&x"; "a&&&&b" holds two pairs and
// gives "a&&b".
TEST(DisplayTitle, RemovesSingleAmpersandsAndKeepsOneOfEachPair) {
  const TitleCase cases[] = {
      {"C&lose Window", "Close Window"},
      {"Cu&t", "Cut"},
      {"&Copy", "Copy"},
      {"&Paste", "Paste"},
      {"Select &All", "Select All"},
      {"&Minimize", "Minimize"},
      {"Zoom", "Zoom"},
      {"Tom && Jerry", "Tom & Jerry"},
      {"&&&x", "&x"},
      {"a&&&&b", "a&&b"},
      {"end&", "end"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(display_title(c.stored), c.shown) << c.stored;
}

TEST(ReadMnemonics, MarksInEitherSyntax) {
  struct Case {
    std::string text;
    char mark;
    std::string shown;
    // Offsets into shown, not into text: in "A&&&B" the pair becomes the ampersand at offset 1,
    // and the third mark points at B, now at offset 2.
    std::vector<std::size_t> marked;
  };
  // A mark with nothing after it is dropped and marks no character, as in "end&". Only the mark
  // character passed in counts, so "snake_case" read with '&' keeps its underscore.
  const Case cases[] = {
      {"C&lose Window", '&', "Close Window", {1}},
      {"&a&b", '&', "ab", {0, 1}},
      {"A&&&B", '&', "A&B", {2}},
      {"end&", '&', "end", {}},
      {"snake_case", '&', "snake_case", {}},
      {"C_lose", '_', "Close", {1}},
      {"A__B", '_', "A_B", {}},
      {"___x", '_', "_x", {1}},
      {"", '_', "", {}},
  };
  for (const auto& c : cases) {
    const MnemonicText read = read_mnemonics(c.text, c.mark);
    EXPECT_EQ(read.shown, c.shown) << c.text;
    EXPECT_EQ(read.marked, c.marked) << c.text;
  }
}

TEST(EscapeMnemonics, DisplaysUnchanged) {
  // Escaping has to hold for names made of ampersands too: "&&" with each one doubled is "&&&&",
  // which displays as "&&" again.
  for (std::string name : {"Brivane", "A&B", "&&", "&", "x&y&z", ""}) {
    EXPECT_EQ(display_title(escape_mnemonics(name)), name) << name;
  }
  EXPECT_EQ(escape_mnemonics("A&B"), "A&&B");
}

// One row per entry: a separator is written as "-".
struct Row {
  std::string title;
  // Without a value for an entry that has no shortcut, which includes separators.
  std::optional<KeyEquivalent> key;
  std::string action;
};

// Stands for the command key alone. An entry with a further modifier is spelled out in full and
// does not compare equal to this.
KeyEquivalent cmd(char k) { return {k, {Modifier::kCommand}}; }

// Flattens a menu one level deep, so that two menus can be compared as plain lists. The items
// inside a submenu do not appear and need a check of their own, as the Services menu gets.
std::vector<Row> rows(const Menu& menu) {
  std::vector<Row> out;
  for (const auto& item : menu.items) {
    switch (item.kind) {
      case MenuItemKind::kSeparator:
        out.push_back({"-", std::nullopt, ""});
        break;
      case MenuItemKind::kSubmenu:
        // The title comes from the submenu itself, and the prefix keeps the row from matching a
        // standard item of the same title.
        out.push_back({"submenu " + item.submenu->title, item.key, ""});
        break;
      case MenuItemKind::kStandard:
        out.push_back({item.title, item.key, item.action});
        break;
    }
  }
  return out;
}

void expect_rows(const Menu& menu, const std::vector<Row>& expected) {
  const auto actual = rows(menu);
  // A failed ASSERT leaves this function at once, so the loop cannot index past the shorter list;
  // the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size()) << menu.title;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].title, expected[i].title) << menu.title << " item " << i + 1;
    EXPECT_EQ(actual[i].key, expected[i].key) << menu.title << " item " << i + 1;
    EXPECT_EQ(actual[i].action, expected[i].action) << menu.title << " item " << i + 1;
  }
}

TEST(DefaultMenu, SixSubmenusInOrderWithTheirRoles) {
  const MenuBar bar = default_menu("Brivane");
  ASSERT_EQ(bar.menus.size(), 6u);
  const std::string titles[] = {"Brivane", "File", "Edit", "View", "Window", "Help"};
  const MenuRole roles[] = {MenuRole::kNone, MenuRole::kNone,   MenuRole::kNone,
                            MenuRole::kNone, MenuRole::kWindow, MenuRole::kHelp};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(display_title(bar.menus[i]->title), titles[i]);
    EXPECT_EQ(bar.menus[i]->role, roles[i]) << titles[i];
  }
}

TEST(DefaultMenu, ApplicationMenu) {
  const MenuBar bar = default_menu("Brivane");
  expect_rows(*bar.menus[0],
              {
                  {"About Brivane", std::nullopt, std::string(kActionAbout)},
                  {"-", std::nullopt, ""},
                  {"submenu Services", std::nullopt, ""},
                  {"-", std::nullopt, ""},
                  {"Hide Brivane", cmd('h'), "hide:"},
                  {"Hide Others", KeyEquivalent{'h', {Modifier::kOption, Modifier::kCommand}},
                   "hideOtherApplications:"},
                  {"-", std::nullopt, ""},
                  {"Quit Brivane", cmd('q'), "terminate:"},
              });
  // Index 2 is the Services row above. The menu starts without items and is told apart by its
  // role.
  const Menu& services = *bar.menus[0]->items[2].submenu;
  EXPECT_EQ(services.role, MenuRole::kServices);
  EXPECT_TRUE(services.items.empty());
}

TEST(DefaultMenu, FileEditViewWindowHelp) {
  const MenuBar bar = default_menu("Brivane");
  // Rows hold stored titles, so the ampersands here are mnemonic marks and must match exactly.
  expect_rows(*bar.menus[1], {{"C&lose Window", cmd('w'), "performClose:"}});
  expect_rows(*bar.menus[2],
              {
                  {"Undo", cmd('z'), "undo:"},
                  {"Redo", KeyEquivalent{'z', {Modifier::kShift, Modifier::kCommand}}, "redo:"},
                  {"-", std::nullopt, ""},
                  {"Cu&t", cmd('x'), "cut:"},
                  {"&Copy", cmd('c'), "copy:"},
                  {"&Paste", cmd('v'), "paste:"},
                  {"Select &All", cmd('a'), "selectAll:"},
              });
  expect_rows(*bar.menus[3],
              {{"Toggle Full Screen", KeyEquivalent{'f', {Modifier::kControl, Modifier::kCommand}},
                "toggleFullScreen:"}});
  expect_rows(*bar.menus[4], {
                                 {"&Minimize", cmd('m'), "performMiniaturize:"},
                                 {"Zoom", std::nullopt, "performZoom:"},
                                 {"-", std::nullopt, ""},
                                 {"C&lose Window", cmd('w'), "performClose:"},
                             });
  EXPECT_TRUE(bar.menus[5]->items.empty());
}

// The application's own bar: the standard one and its own items, shaped per desktop.
TEST(ApplicationMenu, OnLinuxTheBrowsingItemsAndNoServicesOrHideOthers) {
  const MenuBar bar = application_menu("Brivane", MenuDesktop::kLinux);
  ASSERT_EQ(bar.menus.size(), 6u);
  expect_rows(*bar.menus[0], {
                                 {"About Brivane", std::nullopt, "orderFrontStandardAboutPanel:"},
                                 {"Site Permissions…", std::nullopt, "showSitePermissions:"},
                                 {"-", std::nullopt, ""},
                                 {"Hide Brivane", cmd('h'), "hide:"},
                                 {"-", std::nullopt, ""},
                                 {"Quit Brivane", cmd('q'), "terminate:"},
                             });
  expect_rows(*bar.menus[1], {
                                 {"&Print…", cmd('p'), "print:"},
                                 {"-", std::nullopt, ""},
                                 {"C&lose Window", cmd('w'), "performClose:"},
                             });
  // Edit: the standard items, then finding.
  auto edit = rows(*default_menu("Brivane").menus[2]);
  edit.insert(edit.end(),
              {
                  {"-", std::nullopt, ""},
                  {"&Find…", cmd('f'), "find:"},
                  {"Find &Next", cmd('g'), "findNext:"},
                  {"Find Pre&vious", KeyEquivalent{'g', {Modifier::kShift, Modifier::kCommand}},
                   "findPrevious:"},
              });
  expect_rows(*bar.menus[2], edit);
  expect_rows(*bar.menus[3], {
                                 {"Toggle Full Screen",
                                  KeyEquivalent{'f', {Modifier::kControl, Modifier::kCommand}},
                                  "toggleFullScreen:"},
                                 {"-", std::nullopt, ""},
                                 {"&Reload", cmd('r'), "reload:"},
                                 {"&Back", std::nullopt, "goBack:"},
                                 {"&Forward", std::nullopt, "goForward:"},
                             });
  // For the Window menu this compares the number of entries, not their titles, keys or actions.
  EXPECT_EQ(rows(*bar.menus[4]).size(), rows(*default_menu("Brivane").menus[4]).size());
  expect_rows(*bar.menus[5], {{"&Keyboard Shortcuts", std::nullopt, "showKeyboardShortcuts:"}});
  EXPECT_EQ(bar.menus[5]->role, MenuRole::kHelp);
}

TEST(ApplicationMenu, OnMacOSTheStandardMenuWithSitePermissions) {
  const MenuBar bar = application_menu("Brivane", MenuDesktop::kMacOS);
  const MenuBar standard = default_menu("Brivane");
  ASSERT_EQ(bar.menus.size(), standard.menus.size());
  auto expected = rows(*standard.menus[0]);
  // Goes in right after the About row, before the first separator. That moves the later rows down
  // by one, so Services goes from index 2 to index 3.
  expected.insert(expected.begin() + 1,
                  {"Site Permissions…", std::nullopt, "showSitePermissions:"});
  expect_rows(*bar.menus[0], expected);
  EXPECT_EQ(bar.menus[0]->items[3].submenu->role, MenuRole::kServices);
  // Starts at 1 because the application menu was compared above; the others must equal the
  // standard ones row by row.
  for (std::size_t i = 1; i < bar.menus.size(); ++i)
    expect_rows(*bar.menus[i], rows(*standard.menus[i]));
}

TEST(DefaultMenu, NameWithAmpersandDisplaysUnchanged) {
  const MenuBar bar = default_menu("A&B");
  const Menu& app = *bar.menus[0];
  EXPECT_EQ(display_title(app.title), "A&B");
  // Items 0, 4 and 7 are the titles that contain the application's name. Stored without escaping,
  // "A&B" would show as "AB".
  EXPECT_EQ(display_title(app.items[0].title), "About A&B");
  EXPECT_EQ(display_title(app.items[4].title), "Hide A&B");
  EXPECT_EQ(display_title(app.items[7].title), "Quit A&B");
}

TEST(DefaultMenu, CommandWIsOnExactlyTheTwoCloseItems) {
  const MenuBar bar = default_menu("Brivane");
  int close_items = 0;
  for (const auto& menu : bar.menus) {
    for (const auto& item : menu->items) {
      // The whole key equivalent is compared, modifiers included, and an item without a key is
      // unequal to it.
      if (item.key == cmd('w')) {
        ++close_items;
        EXPECT_EQ(item.action, "performClose:") << menu->title;
      }
    }
  }
  EXPECT_EQ(close_items, 2);
}

// Equality ignores the order in which modifiers are listed, so key equivalents can be compared
// however they were written down.
TEST(ModifierSet, IsASetNotAList) {
  EXPECT_EQ((ModifierSet{Modifier::kShift, Modifier::kCommand}),
            (ModifierSet{Modifier::kCommand, Modifier::kShift}));
  EXPECT_NE((ModifierSet{Modifier::kCommand}), (ModifierSet{Modifier::kControl}));
  EXPECT_TRUE(ModifierSet{}.empty());
  const ModifierSet opt_cmd{Modifier::kOption, Modifier::kCommand};
  EXPECT_TRUE(opt_cmd.contains(Modifier::kOption));
  EXPECT_FALSE(opt_cmd.contains(Modifier::kShift));
}

}  // namespace
}  // namespace shell
