/*
 * Parses text as JSON without exceptions: malformed input comes back as a discarded value, which
 * becomes nullopt.
 */
#include "shell/core/json_text.hpp"

namespace shell {

std::optional<nlohmann::json> parse_json_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace shell
