// Reading the sign-in token out of what a browser sent to the loopback receiver.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brivane {

// `received` is what one receive delivered, possibly cut anywhere. The token is the
// value of the first query pair named exactly "token" in the request target of the
// first line, decoded as application/x-www-form-urlencoded; it may be empty. Method,
// path and everything after the first line are not looked at. nullopt when there is
// no such pair, or no line, no target, or a target that does not form a URL.
std::optional<std::string> token_from_request(std::string_view received);

}  // namespace brivane
