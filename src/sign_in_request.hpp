// Reading what a browser sent to the loopback receiver: the sign-in token, and
// whether the request is over.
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

// True when `received` is one whole request and nothing more: a head that ends with
// its empty line exactly where `received` ends, with no Content-Length or
// Transfer-Encoding field, so no body follows (RFC 9112, section 6.3). A client that
// sent such a request has nothing left to send; anything else may still be coming.
bool is_whole_request(std::string_view received);

}  // namespace brivane
