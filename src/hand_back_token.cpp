/*
 * Appends path and query to an origin without a trailing slash; focus is requested even when the
 * text does not parse.
 */
#include "src/hand_back_token.hpp"

#include <string>

#include "src/build_settings.hpp"
#include "url/encoding.hpp"

namespace brivane {

void hand_back_token(const shell::WindowHandle& window, std::string_view token) {
  std::string text(web_origin());
  text += "/?desktopToken=";
  text += url::encode_token(token);
  if (auto target = url::parse(text)) {
    window.hand_back(*target);
  }
  window.focus();
}

}  // namespace brivane
