// The address shown while the pointer is over a link, as browsers show it at the
// window's bottom corner.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// What the pointer is over, as the engine reports it.
struct PointerTarget {
  bool link = false;
  std::string_view link_uri;
};

// The text the bubble shows, or nullopt when it is hidden: the link's address in
// full, as plain text (never markup), hidden when the pointer is over no link or the
// link has no address.
std::optional<std::string> link_target_text(const PointerTarget& target);

}  // namespace shell
