#include "shell/core/languages.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(LanguageTags, FromTheDesktopsLocaleNames) {
  struct Case {
    std::vector<std::string_view> names;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      // What GLib lists for LANG=fr_FR.UTF-8: the variants, then C.
      {{"fr_FR.UTF-8", "fr_FR", "fr.UTF-8", "fr", "C"}, {"fr-FR", "fr"}},
      // LANGUAGE's order is the user's preference and stays.
      {{"de_CH", "de", "en_GB.UTF-8", "en_GB", "en", "C"}, {"de-CH", "de", "en-GB", "en"}},
      {{"sr_RS@latin", "sr_RS", "sr@latin", "sr", "C"}, {"sr-RS", "sr"}},
      {{"ca_ES.UTF-8@valencia", "ca_ES", "ca"}, {"ca-ES", "ca"}},
      // Every form of the C and POSIX locales is no language.
      {{"C.UTF-8", "C", "POSIX"}, {}},
      {{"C.utf8", "C.UTF-8@euro", "POSIX.UTF-8", "POSIX@x", "C@"}, {}},
      {{}, {}},
      // Nothing a page could read as a language.
      {{"", ".UTF-8", "@euro", "fr FR", "/etc/passwd", "_FR", "pt_BR"}, {"pt-BR"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language_tags(c.names), c.tags) << (c.names.empty() ? "(none)" : c.names.front());
  }
}

TEST(PageLanguages, AreTheDesktopsOrEnglishWithoutOne) {
  EXPECT_EQ(page_languages({"fr-FR", "fr"}), (std::vector<std::string>{"fr-FR", "fr"}));
  // The C locale: what the interface speaks then, never "C".
  EXPECT_EQ(page_languages(language_tags(std::vector<std::string_view>{"C.UTF-8", "C"})),
            std::vector<std::string>{"en-US"});
  EXPECT_EQ(page_languages({}), std::vector<std::string>{"en-US"});
}

}  // namespace
}  // namespace shell
