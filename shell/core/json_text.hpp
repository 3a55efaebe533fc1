// Reading a JSON text that came from outside (a page, a link, a file).
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

// The value of `text` when the whole text is one JSON value, nullopt otherwise. A raw
// NUL byte is never part of JSON text, and the reader would take one for the end of
// its input ("[1]\0x" would read as [1]), so a text holding one is refused unread.
std::optional<nlohmann::json> parse_json_text(std::string_view text);

}  // namespace shell
