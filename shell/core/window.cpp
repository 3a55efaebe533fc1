#include "shell/core/window.hpp"

#include <algorithm>
#include <cmath>

namespace shell {

Point centred_position(const PixelRect& work_area, double scale, Size inner,
                       std::optional<Size> min, std::optional<Size> max) {
  if (min) {
    inner.width = std::max(inner.width, min->width);
    inner.height = std::max(inner.height, min->height);
  }
  if (max) {
    inner.width = std::min(inner.width, max->width);
    inner.height = std::min(inner.height, max->height);
  }
  const long width = std::lround(inner.width * scale);
  const long height = std::lround(inner.height * scale);
  // Integer division truncates toward zero, also when the window is wider than the
  // work area and the difference is negative.
  const long left = work_area.x + (work_area.width - width) / 2;
  const long top = work_area.y + (work_area.height - height) / 2;
  return {static_cast<double>(left) / scale, static_cast<double>(top) / scale};
}

}  // namespace shell
