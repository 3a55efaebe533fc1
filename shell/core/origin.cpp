/*
 * Reduces URLs to origin texts and compares them; the download rule is built on that comparison. A
 * URL without a tuple origin gives nullopt, which makes each comparison with it false.
 */
#include "shell/core/origin.hpp"

#include "url/url.hpp"

namespace shell {

std::optional<std::string> origin_of(std::string_view url_text) {
  auto parsed = url::parse(url_text);
  if (!parsed) return std::nullopt;
  const std::string_view scheme = parsed->scheme();
  if (scheme == "blob") {
    if (parsed->has_opaque_path()) {
      auto inner = url::parse(parsed->pathname());
      if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
        return origin_of(inner->href());
      }
    }
    return std::nullopt;
  }
  if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss" &&
      scheme != "ftp") {
    return std::nullopt;
  }
  // The parser has already dropped a default port, so host() is the origin's host
  // and port as serialized.
  return std::string(scheme) + "://" + std::string(parsed->host());
}

bool same_origin(std::string_view url_text, std::string_view origin) {
  auto a = origin_of(url_text);
  auto b = origin_of(origin);
  // Both must hold a value first: two empty optionals would compare equal.
  return a && b && *a == *b;
}

bool download_allowed(std::string_view page_uri, std::string_view resource_uri,
                      std::string_view own_origin) {
  return same_origin(page_uri, own_origin) && same_origin(resource_uri, own_origin);
}

}  // namespace shell
