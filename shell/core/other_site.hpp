// The bar that tells the user the window has left the web application for another
// site, and the way back. The backend reports what the main frame shows and the
// back history, and carries out the answers; navigation itself is unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The site the bar names, or nullopt when there is no bar: the host, as the URL
// parser writes it, of an http(s) page that is not of `own_origin`. A window of no
// own origin, and pages that are no web site (about:, data:, the local pages), show
// none.
std::optional<std::string> other_site_host(std::string_view shown_uri, std::string_view own_origin);

// Where "Back to ..." goes: the position in `back_list` (the back history's
// addresses, the nearest first) of the last page of `own_origin`, or nullopt when
// there is none there and the window goes to its start address instead.
std::optional<std::size_t> last_own_page(const std::vector<std::string>& back_list,
                                         std::string_view own_origin);

// The bar's texts.
struct OtherSiteTexts {
  std::string open_in_browser;
  std::string back;  // names the product
};
OtherSiteTexts other_site_texts(std::string_view product);

}  // namespace shell
