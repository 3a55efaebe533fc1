/*
 * Builds the script that reports the first focus on a text field, and picks the dictionary tags to
 * load. The two functions share no state; the installed dictionaries are asked about through a
 * callback.
 */
#include "shell/core/spelling.hpp"

#include <algorithm>

namespace shell {

std::string editing_watch_script(std::string_view handler) {
  std::string script = R"((function () {
  var told = false;
  var plain = /^(button|checkbox|color|file|hidden|image|radio|range|reset|submit)$/i;
  function editable(node) {
    if (!node || node.nodeType !== 1) return false;
    if (node.isContentEditable || node.localName === "textarea") return true;
    return node.localName === "input" && !plain.test(node.type || "");
  }
  document.addEventListener("focusin", function (event) {
    if (told || !editable(event.target)) return;
    told = true;
    window.webkit.messageHandlers["@HANDLER@"].postMessage("");
  }, true);
})();)";
  const std::string_view mark = "@HANDLER@";
  // The marker stands in the literal above, so find always succeeds. The handler goes in as it is,
  // inside a quoted script string.
  script.replace(script.find(mark), mark.size(), handler);
  return script;
}

std::vector<std::string> spelling_languages(const std::vector<std::string>& desktop_names,
                                            const DictionaryFile& dictionary) {
  std::vector<std::string> tags;
  std::vector<std::string> files;
  for (const std::string& name : desktop_names) {
    // language[_territory][.codeset][@modifier]
    std::string tag = name.substr(0, name.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    if (std::find(tags.begin(), tags.end(), tag) != tags.end()) continue;
    std::optional<std::string> file = dictionary(tag);
    // Two tags may lead to one file: with fr_FR linked to fr, the list "fr_FR.UTF-8", "fr" gives
    // only fr_FR.
    if (!file || std::find(files.begin(), files.end(), *file) != files.end()) continue;
    files.push_back(std::move(*file));
    tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace shell
