/*
 * Reduces desktop locale names to dictionary tags in one pass, keeping the caller's order and
 * dropping a name whose tag or resolved dictionary file was already taken.
 */
#include "shell/core/spelling.hpp"

#include <algorithm>

namespace shell {

std::vector<std::string> spelling_languages(const std::vector<std::string>& desktop_names,
                                            const DictionaryFile& dictionary) {
  std::vector<std::string> tags;
  std::vector<std::string> files;
  for (const std::string& name : desktop_names) {
    // language[_territory][.codeset][@modifier]
    std::string tag = name.substr(0, name.find_first_of(".@"));
    // A name such as ".UTF-8" leaves an empty tag, which never reaches the lookup.
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    if (std::find(tags.begin(), tags.end(), tag) != tags.end()) continue;
    std::optional<std::string> file = dictionary(tag);
    if (!file || std::find(files.begin(), files.end(), *file) != files.end()) continue;
    files.push_back(std::move(*file));
    tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace shell
