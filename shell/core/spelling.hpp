// Which languages the spell checker uses: those the interface is shown in, as the
// desktop lists them, for which a dictionary is installed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The file a tag's dictionary is in, its links resolved; nothing when none is installed.
using DictionaryFile = std::function<std::optional<std::string>(std::string_view tag)>;

// The desktop's language names in its order of preference ("fr_FR.UTF-8", "fr_FR",
// "fr", "C", ...) turned into dictionary tags ("fr_FR", "fr"): the encoding and the
// modifier dropped, "C" and "POSIX" left out, and only those for which a dictionary
// is installed, each dictionary once (distributions install "fr_FR" as a link to
// "fr": loading it twice would cost the time and memory of a second copy).
std::vector<std::string> spelling_languages(const std::vector<std::string>& desktop_names,
                                            const DictionaryFile& dictionary);

}  // namespace shell
