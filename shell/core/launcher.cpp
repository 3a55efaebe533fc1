/*
 * Rebuilds a mailto: link by splitting its query at each '&' and rejoining the parameters whose
 * decoded name asks for no attachment.
 */
#include "shell/core/launcher.hpp"

#include <algorithm>
#include <vector>

#include "url/ascii.hpp"
#include "url/encoding.hpp"

namespace shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = url::to_ascii_lower(c);
  return out;
}

bool asks_to_attach(std::string_view parameter) {
  // Decoding comes before lowering: "%41ttach" becomes "Attach", then "attach".
  const std::string name = lower(url::percent_decode(parameter.substr(0, parameter.find('='))));
  return name == "attach" || name == "attachment";
}

}  // namespace

std::string mail_link_without_attachments(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || lower(uri.substr(0, colon)) != "mailto") {
    return std::string(uri);
  }
  const auto fragment = uri.find('#');
  const auto question = uri.find('?');
  // Without a '#', fragment is npos, so only a '?' inside a fragment passes the second test.
  if (question == std::string_view::npos || question > fragment) return std::string(uri);
  const auto query_end = fragment == std::string_view::npos ? uri.size() : fragment;
  const std::string_view query = uri.substr(question + 1, query_end - question - 1);
  std::vector<std::string_view> kept;
  // The <= keeps an empty last parameter: "a=1&" gives "a=1" and "", so its final '&' survives.
  for (std::size_t start = 0; start <= query.size();) {
    const auto end = std::min(query.find('&', start), query.size());
    const std::string_view parameter = query.substr(start, end - start);
    if (!asks_to_attach(parameter)) kept.push_back(parameter);
    start = end + 1;
  }
  std::string out(uri.substr(0, question));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // The first one kept takes the '?': "?attach=x&cc=y" becomes "?cc=y"; with none kept, the '?'
    // goes too.
    out += i == 0 ? '?' : '&';
    out += kept[i];
  }
  out += uri.substr(query_end);
  return out;
}

}  // namespace shell
