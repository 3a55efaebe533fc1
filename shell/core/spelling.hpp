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

// Loading the dictionaries holds the main thread (a tenth of a second for French), and
// WebKit takes them only there: they are loaded when the user first comes to a text
// field, not at start nor when a page has loaded, where the user's next action would
// wait for them. This script, for the shell's world of every frame, posts one message
// to the handler `handler` the first time a text field of the frame takes the focus.
std::string editing_watch_script(std::string_view handler);

}  // namespace shell
