/*
 * Works out whether the window shows a foreign web page, how far back the last own page lies, and
 * the bar's texts. It keeps no state: each answer comes from the arguments and the translations.
 */
#include "shell/core/other_site.hpp"

#include "shell/core/origin.hpp"
#include "shell/core/translate.hpp"
#include "url/url.hpp"

namespace shell {

std::optional<std::string> other_site_host(std::string_view shown_uri, std::string_view own_origin) {
  if (own_origin.empty()) return std::nullopt;
  auto parsed = url::parse(shown_uri);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return std::nullopt;
  if (same_origin(shown_uri, own_origin)) return std::nullopt;
  // The port is left out here though it counts in the origin, so another port of the own host is
  // named by the host alone.
  return std::string(parsed->hostname());
}

std::optional<std::size_t> last_own_page(const std::vector<std::string>& back_list,
                                         std::string_view own_origin) {
  for (std::size_t i = 0; i < back_list.size(); ++i) {
    if (same_origin(back_list[i], own_origin)) return i;
  }
  return std::nullopt;
}

OtherSiteTexts other_site_texts(std::string_view product) {
  std::string back = tr("Back to %s");
  // A translation without "%s" is kept as it is.
  if (const auto mark = back.find("%s"); mark != std::string::npos) {
    back.replace(mark, 2, product);
  }
  return {tr("Open in Browser"), std::move(back)};
}

}  // namespace shell
