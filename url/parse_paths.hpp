// The parser's two ways through a URL, apart, for the tests that hold them to the same
// results. Internal to the url library; url::parse takes the short one when it can.
#pragma once

#include <optional>
#include <string_view>

#include "url/url.hpp"

namespace url::detail {

// The short way for an absolute http or https URL already in its serialized form:
// nullopt when the input is not one it takes (which says nothing of whether it parses).
std::optional<Url> parse_serialized_http(std::string_view input);

// The basic URL parser, state by state, for every input.
std::optional<Url> parse_the_whole_way(std::string_view input, const Url* base = nullptr);

}  // namespace url::detail
