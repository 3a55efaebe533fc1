#include "shell/core/spelling.hpp"

#include <gtest/gtest.h>

#include <set>

namespace shell {
namespace {

TEST(Spelling, UsesTheDesktopsLanguagesThatHaveADictionaryInItsOrder) {
  const std::set<std::string, std::less<>> installed{"en_US", "fr_FR", "fr", "de_DE"};
  auto has = [&](std::string_view tag) { return installed.contains(tag); };
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> tags;
  } const cases[] = {
      {{"fr_FR.UTF-8", "fr_FR", "fr.UTF-8", "fr", "C"}, {"fr_FR", "fr"}},
      {{"en_US.UTF-8", "en_US", "en", "C"}, {"en_US"}},
      // LANGUAGE lists several; each keeps its place.
      {{"de_DE@euro", "de_DE", "en_US", "de", "C"}, {"de_DE", "en_US"}},
      // No dictionary for the interface's language: nothing is checked.
      {{"pt_BR.UTF-8", "pt_BR", "pt", "C"}, {}},
      {{"C", "POSIX", ""}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spelling_languages(c.names, has), c.tags) << (c.names.empty() ? "" : c.names[0]);
  }
}

}  // namespace
}  // namespace shell
