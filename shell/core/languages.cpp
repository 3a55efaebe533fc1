#include "shell/core/languages.hpp"

#include <algorithm>

namespace shell {
namespace {

// Built on first use, so code running before main() already finds an empty list.
std::vector<std::string>& stored_languages() {
  static std::vector<std::string> languages;
  return languages;
}

bool is_tag_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::vector<std::string> language_tags(std::span<const std::string_view> locale_names) {
  std::vector<std::string> tags;
  for (std::string_view name : locale_names) {
    // Without "." or "@" the search gives npos and the whole name stays.
    name = name.substr(0, name.find_first_of(".@"));
    // "C.UTF-8", "C.utf8", "POSIX", "C@euro": the locale without a language.
    if (name.empty() || name == "C" || name == "POSIX") continue;
    std::string tag(name);
    std::replace(tag.begin(), tag.end(), '_', '-');
    // A name that is not letters, digits and dashes is no language a page could use.
    if (!std::all_of(tag.begin(), tag.end(), is_tag_char) || tag.front() == '-') continue;
    // Compared after the conversion, so "fr_FR.UTF-8" and "fr_FR" leave one "fr-FR", at the first
    // one's place.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

void set_desktop_languages(std::vector<std::string> tags) { stored_languages() = std::move(tags); }

// A reference to the stored list itself: a later set_desktop_languages() changes what its holder
// sees.
const std::vector<std::string>& desktop_languages() { return stored_languages(); }

std::vector<std::string> page_languages(const std::vector<std::string>& desktop) {
  if (desktop.empty()) return {"en-US"};
  return desktop;
}

}  // namespace shell
