// The icon for windows that set none of their own, compiled in from icons/32x32.png.
#pragma once

#include <cstdint>
#include <span>

namespace brivane {

inline constexpr int kDefaultIconSize = 32;

// kDefaultIconSize x kDefaultIconSize pixels, row-major from the top left, four bytes
// a pixel in the order red, green, blue, alpha; straight (not premultiplied) alpha.
std::span<const std::uint8_t> default_window_icon_rgba();

}  // namespace brivane
