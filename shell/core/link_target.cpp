/*
 * Copies a link's address into a string of its own, or answers nullopt.
 */
#include "shell/core/link_target.hpp"

namespace shell {

std::optional<std::string> link_target_text(const PointerTarget& target) {
  if (!target.link || target.link_uri.empty()) return std::nullopt;
  return std::string(target.link_uri);
}

}  // namespace shell
