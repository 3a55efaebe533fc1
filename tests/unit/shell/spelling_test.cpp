#include "shell/core/spelling.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace shell {
namespace {

TEST(Spelling, UsesTheDesktopsLanguagesThatHaveADictionaryInItsOrderEachDictionaryOnce) {
  // Tag to dictionary file, as installed: fr_FR is a link to fr, as Debian installs
  // it; pt_PT and pt are two dictionaries.
  const std::map<std::string, std::string, std::less<>> installed{
      {"en_US", "/d/en_US.dic"}, {"fr_FR", "/d/fr.dic"},  {"fr", "/d/fr.dic"},
      {"de_DE", "/d/de_DE.dic"}, {"pt_PT", "/d/pt_PT.dic"}, {"pt", "/d/pt.dic"}};
  auto dictionary = [&](std::string_view tag) -> std::optional<std::string> {
    auto found = installed.find(tag);
    if (found == installed.end()) return std::nullopt;
    return found->second;
  };
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> tags;
  } const cases[] = {
      // fr is the same file as fr_FR: loaded once.
      {{"fr_FR.UTF-8", "fr_FR", "fr.UTF-8", "fr", "C"}, {"fr_FR"}},
      {{"fr.UTF-8", "fr", "C"}, {"fr"}},
      {{"en_US.UTF-8", "en_US", "en", "C"}, {"en_US"}},
      // Two files of one language both count.
      {{"pt_PT.UTF-8", "pt_PT", "pt", "C"}, {"pt_PT", "pt"}},
      // LANGUAGE lists several; each keeps its place.
      {{"de_DE@euro", "de_DE", "en_US", "de", "C"}, {"de_DE", "en_US"}},
      {{"fr_CA", "fr_FR", "en_US", "fr", "en", "C"}, {"fr_FR", "en_US"}},
      // No dictionary for the interface's language: nothing is checked.
      {{"pt_BR.UTF-8", "pt_BR", "C"}, {}},
      {{"C", "POSIX", ""}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spelling_languages(c.names, dictionary), c.tags)
        << (c.names.empty() ? "" : c.names[0]);
  }
}

}  // namespace
}  // namespace shell
