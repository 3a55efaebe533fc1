// Which languages the spell checker uses: those the interface is shown in, as the
// desktop lists them, for which a dictionary is installed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The desktop's language names in its order of preference ("fr_FR.UTF-8", "fr_FR",
// "fr", "C", ...) turned into dictionary tags ("fr_FR", "fr"): the encoding and the
// modifier dropped, "C" and "POSIX" left out, each tag once, and only those for which
// `has_dictionary` says a dictionary is installed.
std::vector<std::string> spelling_languages(const std::vector<std::string>& desktop_names,
                                            const std::function<bool(std::string_view)>& has_dictionary);

}  // namespace shell
