/*
 * Checks the arithmetic that centres a window in a display's work area. The size is first kept
 * within its limits, then scaled to device pixels and rounded to the nearest. Half of the space
 * left over, cut toward zero, is added to the area's origin, and the sum is divided by the scale
 * to give points.
 */
#include "shell/core/window.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

// work_area is in device pixels, while the sizes and the expected position are in points; at scale
// 1 the two agree.
struct CentreCase {
  const char* what;
  PixelRect work_area;
  double scale;
  Size inner;
  std::optional<Size> min;
  std::optional<Size> max;
  Point expected;
};

TEST(CentredPosition, FollowsTheDisplayAndRoundsAsDescribed) {
  // Below the top bar, (1055 - 820) / 2 = 117.5 is cut to 117, and the origin's 25 makes 142. For
  // the odd negative row, (1023 - 1280) / 2 = -128.5 becomes -128, where rounding down would give
  // -129.
  const CentreCase cases[] = {
      {"plain 1920x1080", {0, 0, 1920, 1080}, 1, {1280, 820}, Size{900, 600}, {}, {320, 130}},
      {"work area below a top bar", {0, 25, 1920, 1055}, 1, {1280, 820}, {}, {}, {320, 142}},
      {"odd remainder halves toward zero", {0, 0, 1921, 1081}, 1, {1280, 820}, {}, {}, {320, 130}},
      {"scale 2: pixels then points", {0, 0, 3840, 2160}, 2, {1280, 820}, {}, {}, {320, 130}},
      {"scale 1.5, whole pixels", {0, 0, 2880, 1620}, 1.5, {1280, 820}, {}, {}, {320, 130}},
      // 1003 x 1.25 = 1253.75 px rounds up to 1254: (2001 - 1254) / 2 = 373; cut down
      // to 1253 it would be 374. Likewise 603 x 1.25 = 753.75 -> 754: 223, not 224.
      {"scale 1.25 rounds a size up to the nearest pixel",
       {0, 0, 2001, 1201},
       1.25,
       {1003, 603},
       {},
       {},
       {373 / 1.25, 223 / 1.25}},
      // 1281 x 1.25 = 1601.25 px rounds down to 1601: (2001 - 1601) / 2 = 200; rounded
      // up to 1602 it would be 199. 821 x 1.25 = 1026.25 -> 1026: 87, not 86.
      {"scale 1.25 rounds a size down to the nearest pixel",
       {0, 0, 2001, 1200},
       1.25,
       {1281, 821},
       {},
       {},
       {200 / 1.25, 87 / 1.25}},
      {"work area smaller than the window overhangs equally",
       {0, 0, 1024, 700},
       1,
       {1280, 820},
       {},
       {},
       {-128, -60}},
      {"odd negative difference truncates toward zero",
       {0, 0, 1023, 699},
       1,
       {1280, 820},
       {},
       {},
       {-128, -60}},
      {"second monitor offset", {1920, 0, 1920, 1080}, 1, {1280, 820}, {}, {}, {2240, 130}},
      {"size kept within the minimum",
       {0, 0, 1920, 1080},
       1,
       {800, 500},
       Size{900, 600},
       {},
       {510, 240}},
      {"size kept within the maximum",
       {0, 0, 1920, 1080},
       1,
       {1280, 820},
       {},
       Size{1000, 800},
       {460, 140}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(centred_position(c.work_area, c.scale, c.inner, c.min, c.max), c.expected) << c.what;
  }
}

TEST(CentredPosition, FractionalScaleGivesFractionalPoints) {
  // 1280 * 1.25 = 1600 px; (1366*1.25=1707 px area - 1600) / 2 = 53 px -> 42.4 pt.
  const Point p = centred_position({0, 0, 1707, 1200}, 1.25, {1280, 820}, {}, {});
  EXPECT_DOUBLE_EQ(p.x, 53 / 1.25);
  // The inner division is on integers on purpose: 820 x 1.25 = 1025 px, and 175 / 2 is cut to 87
  // before it is turned into 69.6 points.
  EXPECT_DOUBLE_EQ(p.y, ((1200 - 1025) / 2) / 1.25);
}

}  // namespace
}  // namespace shell
