/*
 * Pins how the shared menu model becomes Linux labels, detailed action names and accelerator
 * strings. The pieces, accelerator_text, linux_accelerator and linux_action, are checked alone,
 * and then linux_menu_bar, which turns the MenuBar from application_menu into submenus made of
 * sections of items. Translated labels come from a translator that set_translator installs as
 * shared state, so the test that uses one has to remove it again. The last tests tie the keys
 * handled before the page to what window_first_keys understands and to the Quit item of the bar.
 */
#include "shell/linux/linux_menu.hpp"

#include "shell/core/key_routing.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/core/translate.hpp"

namespace shell {
namespace {

TEST(AcceleratorText, MapsEachModifier) {
  struct Case {
    KeyEquivalent key;
    std::string text;
  };
  // The order of the output does not follow the order in the key: <Primary> comes first even where
  // kCommand is listed last, as in <Primary><Shift>z. Command and Control stay apart, so a key
  // with both gives <Primary><Control>f.
  const Case cases[] = {
      {{'w', {Modifier::kCommand}}, "<Primary>w"},
      {{'z', {Modifier::kShift, Modifier::kCommand}}, "<Primary><Shift>z"},
      {{'h', {Modifier::kOption, Modifier::kCommand}}, "<Primary><Alt>h"},
      {{'f', {Modifier::kControl, Modifier::kCommand}}, "<Primary><Control>f"},
      {{'k', {Modifier::kControl, Modifier::kOption, Modifier::kShift}}, "<Control><Alt><Shift>k"},
      {{'x', {}}, "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(accelerator_text(c.key), c.text) << c.text;
}

TEST(LinuxAccelerator, FullScreenTakesF11) {
  // accelerator_text gives <Primary><Control>f for this same key, so the F11 expected below is a
  // replacement made for Linux and not a translation of the key.
  const auto full_screen = MenuItem::standard(
      "Toggle Full Screen", KeyEquivalent{'f', {Modifier::kControl, Modifier::kCommand}},
      kActionToggleFullScreen);
  EXPECT_EQ(linux_accelerator(full_screen), "F11");
  // An item with no key in the model, and no Linux key of its own, gets no accelerator at all.
  EXPECT_EQ(linux_accelerator(MenuItem::standard("Zoom", std::nullopt, kActionZoom)), std::nullopt);
  EXPECT_EQ(linux_accelerator(
                MenuItem::standard("Cu&t", KeyEquivalent{'x', {Modifier::kCommand}}, kActionCut)),
            "<Primary>x");
}

TEST(LinuxAction, ScopesAndLeftOut) {
  struct Case {
    std::string_view standard;
    std::optional<std::string> detailed;
  };
  // The prefix is the action's scope: quitting and site permissions belong to the application, the
  // other mapped actions here to the window. An unknown name gets the same answer as a known
  // action without a Linux counterpart.
  const Case cases[] = {
      {kActionTerminate, "app.quit"},
      {kActionAbout, "win.about"},
      {kActionHide, "win.hide"},
      {kActionClose, "win.close"},
      {kActionCopy, "win.copy"},
      {kActionToggleFullScreen, "win.toggle-fullscreen"},
      {kActionSitePermissions, "app.site-permissions"},
      {kActionFind, "win.find"},
      {kActionShowShortcuts, "win.shortcuts"},
      {kActionHideOthers, std::nullopt},
      {"unknownAction:", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto action = linux_action(c.standard);
    EXPECT_EQ(action ? std::optional(action->detailed()) : std::nullopt, c.detailed) << c.standard;
  }
}

using Section = std::vector<LinuxMenuItem>;

TEST(LinuxMenuBar, WholeBar) {
  const auto bar = linux_menu_bar(application_menu("Brivane", MenuDesktop::kLinux));
  // An assertion and not an expectation, because the indexing below would read past the end of a
  // shorter bar.
  ASSERT_EQ(bar.size(), 6u);

  // Services and Hide Others are gone, and with them one divider; Site Permissions
  // joins About.
  EXPECT_EQ(bar[0].label, "_Brivane");
  // Each inner list is one section, the run of items between two dividers. An item's values are
  // its label, detailed action, accelerator and, where given, its alternate accelerators.
  EXPECT_EQ(bar[0].sections, (std::vector<Section>{
                                 {
                                     {"About Brivane", "win.about", std::nullopt},
                                     {"Site Permissions…", "app.site-permissions", std::nullopt},
                                 },
                                 {{"Hide Brivane", "win.hide", "<Primary>h"}},
                                 {{"Quit Brivane", "app.quit", "<Primary>q"}},
                             }));

  EXPECT_EQ(bar[1].label, "_File");
  EXPECT_EQ(bar[1].sections, (std::vector<Section>{
                                 {{"_Print…", "win.print", "<Primary>p"}},
                                 {{"C_lose Window", "win.close", "<Primary>w"}},
                             }));

  EXPECT_EQ(bar[2].label, "_Edit");
  // F3 goes with g: Find Next has <Primary>g and F3, and Find Previous adds Shift to both.
  EXPECT_EQ(bar[2].sections, (std::vector<Section>{
                                 {
                                     {"Undo", "win.undo", "<Primary>z"},
                                     {"Redo", "win.redo", "<Primary><Shift>z"},
                                 },
                                 {
                                     {"Cu_t", "win.cut", "<Primary>x"},
                                     {"_Copy", "win.copy", "<Primary>c"},
                                     {"_Paste", "win.paste", "<Primary>v"},
                                     {"Select _All", "win.select-all", "<Primary>a"},
                                 },
                                 {
                                     {"_Find…", "win.find", "<Primary>f"},
                                     {"Find _Next", "win.find-next", "<Primary>g", {"F3"}},
                                     {"Find Pre_vious", "win.find-previous", "<Primary><Shift>g",
                                      {"<Shift>F3"}},
                                 },
                             }));

  EXPECT_EQ(bar[3].label, "_View");
  EXPECT_EQ(bar[3].sections, (std::vector<Section>{
                                 {{"Toggle Full Screen", "win.toggle-fullscreen", "F11"}},
                                 {
                                     {"_Reload", "win.reload", "<Primary>r", {"F5"}},
                                     {"_Back", "win.back", "<Alt>Left"},
                                     {"_Forward", "win.forward", "<Alt>Right"},
                                 },
                             }));

  EXPECT_EQ(bar[4].label, "_Window");
  // Close Window is here and in the File menu with the same action and key, so an action does not
  // identify a single item of the bar.
  EXPECT_EQ(bar[4].sections, (std::vector<Section>{
                                 {
                                     {"_Minimize", "win.minimize", "<Primary>m"},
                                     {"Zoom", "win.zoom", std::nullopt},
                                 },
                                 {{"C_lose Window", "win.close", "<Primary>w"}},
                             }));

  EXPECT_EQ(bar[5].label, "_Help");
  EXPECT_EQ(bar[5].sections,
            (std::vector<Section>{
                {{"_Keyboard Shortcuts", "win.shortcuts", "<Primary>question"}}}));
}

// Compares counts, so an item added to the model without a Linux action fails here instead of
// silently missing from the bar. As linux_action has no answer for kActionHideOthers, the model
// built for kLinux must already leave that item out.
TEST(LinuxMenuBar, ShowsEveryItemOfTheLinuxModel) {
  const auto model = application_menu("Brivane", MenuDesktop::kLinux);
  const auto bar = linux_menu_bar(model);
  ASSERT_EQ(bar.size(), model.menus.size());
  for (std::size_t m = 0; m < bar.size(); ++m) {
    std::size_t items = 0;
    for (const auto& item : model.menus[m]->items) {
      if (item.kind == MenuItemKind::kSubmenu) ADD_FAILURE() << "a nested submenu on Linux";
      // Other kinds are not counted, because the bar expresses division through its sections and
      // not through items.
      if (item.kind != MenuItemKind::kStandard) continue;
      ++items;
      EXPECT_TRUE(linux_action(item.action).has_value()) << item.action;
    }
    std::size_t shown = 0;
    // The sections are summed because only the total matters here; WholeBar checks how the items
    // are divided.
    for (const auto& section : bar[m].sections) shown += section.size();
    EXPECT_EQ(shown, items) << model.menus[m]->title;
  }
}

TEST(LinuxAccelerator, LinuxKeysInsteadOrAsWell) {
  struct Case {
    std::string_view action;
    std::optional<KeyEquivalent> key;
    std::optional<std::string> accelerator;
    std::vector<std::string> alternates;
  };
  // Back, Forward and the shortcuts item have no key in the model and get one on Linux. Reload and
  // the two find steps keep the model's key and gain an alternate. Print and Site Permissions are
  // the plain cases, the model's key alone and no key at all.
  const Case cases[] = {
      {kActionGoBack, std::nullopt, "<Alt>Left", {}},
      {kActionGoForward, std::nullopt, "<Alt>Right", {}},
      {kActionShowShortcuts, std::nullopt, "<Primary>question", {}},
      {kActionReload, KeyEquivalent{'r', {Modifier::kCommand}}, "<Primary>r", {"F5"}},
      {kActionFindNext, KeyEquivalent{'g', {Modifier::kCommand}}, "<Primary>g", {"F3"}},
      {kActionFindPrevious,
       KeyEquivalent{'g', {Modifier::kShift, Modifier::kCommand}},
       "<Primary><Shift>g",
       {"<Shift>F3"}},
      {kActionPrint, KeyEquivalent{'p', {Modifier::kCommand}}, "<Primary>p", {}},
      {kActionSitePermissions, std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const auto item = MenuItem::standard("Item", c.key, c.action);
    EXPECT_EQ(linux_accelerator(item), c.accelerator) << c.action;
    EXPECT_EQ(linux_alternate_accelerators(item), c.alternates) << c.action;
  }
}

TEST(LinuxMenuBar, MnemonicMarks) {
  struct Case {
    const char* title;
    const char* item_label;     // as an item
    const char* submenu_label;  // as a submenu title
  };
  // An unmarked submenu title gets a mark in front, while an item stays unmarked: Plain gives
  // _Plain and Plain. In A&&&B the first two ampersands make one literal & and the third marks the
  // B, so both labels are A&_B. A literal underscore is doubled, and _lead, which begins with one,
  // gets no added mark. An ampersand at the end marks nothing and is dropped.
  const Case cases[] = {
      {"&Copy", "_Copy", "_Copy"},
      {"Cu&t", "Cu_t", "Cu_t"},
      {"Plain", "Plain", "_Plain"},
      {"A&&B", "A&B", "_A&B"},
      {"A&&&B", "A&_B", "A&_B"},
      {"snake_case", "snake__case", "_snake__case"},
      {"_lead", "__lead", "__lead"},
      {"end&", "end", "_end"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    MenuBar bar;
    // The same title names the submenu and its only item, so one bar shows both rules. The item
    // uses kActionZoom because that has a Linux action; without one the item would be left out and
    // at(0) below would throw.
    bar.menus.push_back(std::make_shared<const Menu>(
        Menu{c.title, MenuRole::kNone, {MenuItem::standard(c.title, std::nullopt, kActionZoom)}}));
    const auto linux_bar = linux_menu_bar(bar);
    ASSERT_EQ(linux_bar.size(), 1u);
    EXPECT_EQ(linux_bar[0].label, c.submenu_label) << c.title;
    EXPECT_EQ(linux_bar[0].sections.at(0).at(0).label, c.item_label) << c.title;
    // The shortcuts window shows the title as written, "&" marks gone.
    EXPECT_EQ(without_mnemonic(c.item_label), display_title(c.title)) << c.title;
  }
}

TEST(LinuxMenuBar, NamesKeepTheirAmpersandsAndUnderscores) {
  // The name has to go into the titles as literal text. Read as a marked title, A&B_C would turn
  // into A_B__C, with a mnemonic on the B.
  const auto bar = linux_menu_bar(application_menu("A&B_C", MenuDesktop::kLinux));
  // GTK shows "__" as one underscore and "&" as itself.
  EXPECT_EQ(bar[0].label, "_A&B__C");
  EXPECT_EQ(bar[0].sections[0][0].label, "About A&B__C");
  EXPECT_EQ(bar[0].sections[2][0].label, "Quit A&B__C");
}

// A catalogue of a few texts: the rest stays English, as gettext leaves a message
// its catalogue lacks.
const char* catalogue(const char* message) {
  // The map is static and constant so that the c_str() returned below stays valid after the call.
  // A message without an entry comes back as the caller's own pointer.
  static const std::map<std::string, std::string> texts{
      {"File", "Fichier"},
      {"C&lose Window", "&Fermer la fenêtre"},
      {"About %s", "À propos de %s"},
      {"Quit %s", "%s, quitter"},
      {"&Reload", "&Recharger"},
      {"&Print…", "&Imprimer…"},
      {"View", "Affichage"},
  };
  const auto found = texts.find(message);
  return found != texts.end() ? found->second.c_str() : message;
}

TEST(LinuxMenuBar, TranslatesTheLabelsNotTheModel) {
  // The translator is in force while both the model and the bar are built, so the checks can show
  // that only the bar's labels took the translations.
  set_translator({catalogue, nullptr});
  const auto model = application_menu("A&B_C", MenuDesktop::kLinux);
  const auto bar = linux_menu_bar(model);
  // The argument is the finished English title, not the message with %s in it, so the About %s
  // entry must still be found and Zed put back in its place.
  const auto second = translated_title("About Zed");
  // The results are already held in locals, so the translator can go before the checks, and later
  // tests see English labels again.
  set_translator({});
  // The name goes where the translation puts it, escaped as in English; the submenus
  // get their usual mnemonics in the translation too, and the marks it placed.
  EXPECT_EQ(bar[0].label, "_A&B__C");
  EXPECT_EQ(bar[0].sections[0][0].label, "À propos de A&B__C");
  EXPECT_EQ(bar[0].sections[2][0].label, "A&B__C, quitter");
  // The catalogue has no text for Hide, so this label stays English between two translated ones,
  // with its name escaped all the same.
  EXPECT_EQ(bar[0].sections[1][0].label, "Hide A&B__C");
  EXPECT_EQ(bar[1].label, "_Fichier");
  EXPECT_EQ(bar[1].sections[0][0].label, "_Imprimer…");
  EXPECT_EQ(bar[1].sections[1][0].label, "_Fermer la fenêtre");
  EXPECT_EQ(bar[2].label, "_Edit");
  // The application's items are translated as the standard ones are.
  EXPECT_EQ(bar[3].label, "_Affichage");
  EXPECT_EQ(bar[3].sections.at(1).at(0).label, "_Recharger");
  EXPECT_EQ(second, "À propos de Zed");
  // The model keeps the English titles, the message ids.
  EXPECT_EQ(model.menus[1]->title, "File");
  // Close Window is item 2 in the model but the first item of section 1 in the bar, since what
  // divides the sections takes up a place of its own in the model.
  EXPECT_EQ(model.menus[1]->items[2].title, "C&lose Window");
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

TEST(LinuxMenuBar, EveryKeyItPutsBeforeThePageIsUnderstood) {
  const auto accelerators = linux_accelerators_before_page();
  ASSERT_FALSE(accelerators.empty());
  // An accelerator that window_first_keys could not understand would be missing from its result,
  // so equal sizes mean none was lost. The assertion before keeps two empty lists from passing.
  EXPECT_EQ(window_first_keys(accelerators).size(), accelerators.size());
}

TEST(LinuxMenuBar, QuitGoesBeforeThePage) {
  // A page that does not answer must not keep the first Quit.
  const auto accelerators = linux_accelerators_before_page();
  std::optional<std::string> quit;
  // Quit's key is looked up in the bar by its action and not written out here, so the test goes on
  // comparing the shown key with the early list if that key changes.
  for (const auto& submenu : linux_menu_bar(application_menu("Brivane", MenuDesktop::kLinux))) {
    for (const auto& section : submenu.sections) {
      for (const auto& item : section) {
        if (item.action == "app.quit") quit = item.accelerator;
      }
    }
  }
  ASSERT_TRUE(quit.has_value());
  EXPECT_NE(std::find(accelerators.begin(), accelerators.end(), *quit), accelerators.end());
}

}  // namespace
}  // namespace shell
