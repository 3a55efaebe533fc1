#include "shell/core/spelling.hpp"

#include <algorithm>

namespace shell {

std::vector<std::string> spelling_languages(const std::vector<std::string>& desktop_names,
                                            const std::function<bool(std::string_view)>& has_dictionary) {
  std::vector<std::string> tags;
  for (const std::string& name : desktop_names) {
    // language[_territory][.codeset][@modifier]
    std::string tag = name.substr(0, name.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    if (std::find(tags.begin(), tags.end(), tag) != tags.end()) continue;
    if (!has_dictionary(tag)) continue;
    tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace shell
