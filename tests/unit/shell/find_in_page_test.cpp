#include "shell/core/find_in_page.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/core/translate.hpp"

namespace shell {
namespace {

TEST(FindCountText, Table) {
  struct Case {
    unsigned current, total;
    bool searched;
    std::string text;
  };
  const Case cases[] = {
      {1, 3, true, "1 of 3"},  {3, 12, true, "3 of 12"}, {1, 1, true, "1 of 1"},
      {0, 0, true, "No matches"}, {0, 0, false, ""},  {1000, 1000, true, "1000 of 1000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_count_text(c.current, c.total, c.searched), c.text) << c.text;
  }
}

TEST(FindCountWidth, HoldsEveryCountUpTo999InTheInterfacesLanguage) {
  // "No matches" is the longest English text; "999 of 999" fits within it.
  EXPECT_EQ(find_count_width(), 10u);
  set_translator({[](const char* message) -> const char* {
                    return std::string(message) == "No matches" ? "Aucune" : message;
                  },
                  [](const char* singular, const char*, unsigned long) -> const char* {
                    return std::string(singular) == "{current} of {total}"
                               ? "{current} r\u00e9sultat sur {total}"
                               : singular;
                  }});
  // Counted in characters, not bytes: "999 résultat sur 999".
  EXPECT_EQ(find_count_width(), 20u);
  set_translator({});
}

TEST(FindCount, StepsWrapAroundBothWays) {
  FindCount count;
  EXPECT_EQ(count.current(), 0u);  // nothing counted yet
  count.searched();
  count.counted(3);
  EXPECT_EQ(count.current(), 1u);
  const char steps[] = "nnnpppp";
  const unsigned expected[] = {2, 3, 1, 3, 2, 1, 3};
  for (std::size_t i = 0; i < 7; ++i) {
    if (steps[i] == 'n') count.next(); else count.previous();
    EXPECT_EQ(count.current(), expected[i]) << i;
  }
  // A new count below the current match starts again at the first.
  count.counted(2);
  EXPECT_EQ(count.current(), 1u);
  count.next();
  count.counted(2);
  EXPECT_EQ(count.current(), 2u);
  // A new text starts at its first match; no matches, no steps.
  count.searched();
  count.counted(0);
  count.next();
  count.previous();
  EXPECT_EQ(count.current(), 0u);
  EXPECT_EQ(count.total(), 0u);
}

}  // namespace
}  // namespace shell
