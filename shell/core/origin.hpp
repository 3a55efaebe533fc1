// Origins of URLs (WHATWG URL Standard, "origin"), and who may act for the web
// application in its window: downloads and permission requests are honoured only
// for its own origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The ASCII serialization of the URL's origin ("https://host[:port]"), or nullopt
// for an opaque origin (data:, about:, file:, a URL that does not parse, ...). A
// blob: URL has the origin of the URL in its path.
std::optional<std::string> origin_of(std::string_view url_text);

// Whether `url_text` has the tuple origin `origin` (itself a URL or an origin text).
// Opaque origins are never the same as anything.
bool same_origin(std::string_view url_text, std::string_view origin);

// A download is kept only when the window shows a page of `own_origin` and the
// resource asked for is of that origin too: a frame or a page of another origin
// cannot write into the user's folders, neither through its own URLs nor through
// blob: or data: URLs it makes.
bool download_allowed(std::string_view page_uri, std::string_view resource_uri,
                      std::string_view own_origin);

}  // namespace shell
