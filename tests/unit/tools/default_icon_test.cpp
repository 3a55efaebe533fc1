#include "tools/icon_rgba/default_icon.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace brivane {
namespace {

struct Rgba {
  int r, g, b, a;
};

Rgba pixel(int x, int y) {
  const auto rgba = default_window_icon_rgba();
  const std::size_t at = (static_cast<std::size_t>(y) * kDefaultIconSize + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

bool near(const Rgba& p, int r, int g, int b, int tolerance) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

TEST(DefaultWindowIconTest, IsThirtyTwoSquarePixelsOfFourBytes) {
  EXPECT_EQ(kDefaultIconSize, 32);
  EXPECT_EQ(default_window_icon_rgba().size(), 4096u);
}

// Decoded independently here, row by row, so a dropped row padding or a swapped
// channel in the build-time tool shows up as a difference.
TEST(DefaultWindowIconTest, EqualsThePngDecodedNow) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(BRIVANE_ICON_PNG, &error);
  ASSERT_NE(pixbuf, nullptr) << error->message;
  ASSERT_EQ(gdk_pixbuf_get_width(pixbuf), kDefaultIconSize);
  ASSERT_EQ(gdk_pixbuf_get_height(pixbuf), kDefaultIconSize);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);

  std::vector<std::uint8_t> expected;
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < kDefaultIconSize; ++y) {
    const guint8* row = pixels + y * gdk_pixbuf_get_rowstride(pixbuf);
    expected.insert(expected.end(), row, row + kDefaultIconSize * 4);
  }
  g_object_unref(pixbuf);

  const auto actual = default_window_icon_rgba();
  EXPECT_EQ(std::vector<std::uint8_t>(actual.begin(), actual.end()), expected);
}

TEST(DefaultWindowIconTest, KnownPixels) {
  struct Case {
    int x, y;
    int r, g, b, a;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},            // outside the rounded square
      {31, 31, 0, 0, 0, 0},          // the opposite corner
      {15, 16, 16, 47, 72, 255},     // deep blue inside the lower bowl
      {11, 10, 255, 255, 255, 255},  // the letter's stem
      {15, 26, 91, 184, 232, 255},   // the light blue bar under the letter
  };
  for (const Case& c : cases) {
    const Rgba p = pixel(c.x, c.y);
    EXPECT_EQ(p.a, c.a) << c.x << "," << c.y;
    if (c.a > 0) {
      EXPECT_TRUE(near(p, c.r, c.g, c.b, 6))
          << c.x << "," << c.y << ": " << p.r << " " << p.g << " " << p.b;
    }
  }
}

// The anti-aliased rim of the square is drawn in the square's own colour. With straight
// alpha those pixels keep that colour; premultiplied they would darken with coverage.
TEST(DefaultWindowIconTest, AlphaIsStraight) {
  int rim_pixels = 0;
  for (int y = 0; y < kDefaultIconSize; ++y) {
    for (int x = 0; x < kDefaultIconSize; ++x) {
      const Rgba p = pixel(x, y);
      if (p.a < 32 || p.a == 255) continue;
      ++rim_pixels;
      EXPECT_TRUE(near(p, 0x10, 0x2f, 0x48, 8))
          << x << "," << y << " alpha " << p.a << ": " << p.r << " " << p.g << " " << p.b;
    }
  }
  EXPECT_GE(rim_pixels, 16);
}

}  // namespace
}  // namespace brivane
