#include "src/hand_back_token.hpp"

#include <string>

#include "src/build_settings.hpp"
#include "url/encoding.hpp"

namespace brivane {
namespace {

constexpr std::string_view kTokenKey = "desktopToken";

}  // namespace

void hand_back_token(const shell::WindowHandle& window, std::string_view token) {
  std::string text(web_origin());
  text += "/?";
  text += kTokenKey;
  text += "=";
  text += url::encode_token(token);
  if (auto target = url::parse(text)) {
    window.hand_back(*target);
  }
  window.focus();
}

bool holds_token(std::string_view address) {
  const auto parsed = url::parse(address);
  if (!parsed) return false;
  const auto query = parsed->query();
  if (!query) return false;
  for (const auto& pair : url::parse_form_urlencoded(*query)) {
    if (pair.name == kTokenKey) return true;
  }
  return false;
}

}  // namespace brivane
