#include "tools/icon_rgba/default_icon.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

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

std::uint32_t big_endian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// A PNG decoder of its own (zlib and the five row filters of the PNG standard, for
// 8-bit RGBA without interlace), so that the build's decoding is checked against a
// second one rather than the same library again.
std::vector<std::uint8_t> decode_rgba_png(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file(std::istreambuf_iterator<char>(in), {});
  width = height = 0;
  if (file.size() < 8 || std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return {};
  std::vector<std::uint8_t> compressed;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = big_endian(&file[at]);
    if (at + 12 + length > file.size()) return {};
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const std::uint8_t* data = &file[at + 8];
    if (type == "IHDR") {
      width = static_cast<int>(big_endian(data));
      height = static_cast<int>(big_endian(data + 4));
      // 8 bits per sample, colour type 6 (RGBA), no interlace.
      if (data[8] != 8 || data[9] != 6 || data[12] != 0) return {};
    } else if (type == "IDAT") {
      compressed.insert(compressed.end(), data, data + length);
    }
    at += 12 + length;
  }
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(height) * (stride + 1));
  uLongf raw_size = raw.size();
  if (uncompress(raw.data(), &raw_size, compressed.data(), compressed.size()) != Z_OK ||
      raw_size != raw.size()) {
    return {};
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(height) * stride);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* line = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &rgba[y * stride];
    const std::uint8_t* up = y > 0 ? out - stride : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      const int a = x >= 4 ? out[x - 4] : 0;
      const int b = up ? up[x] : 0;
      const int c = x >= 4 && up ? up[x - 4] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          return {};
      }
      out[x] = static_cast<std::uint8_t>(line[x] + predicted);
    }
  }
  return rgba;
}

TEST(DefaultWindowIconTest, EqualsThePngDecodedBySecondDecoder) {
  int width = 0;
  int height = 0;
  const auto expected = decode_rgba_png(BRIVANE_ICON_PNG, width, height);
  ASSERT_EQ(width, kDefaultIconSize);
  ASSERT_EQ(height, kDefaultIconSize);
  ASSERT_EQ(expected.size(), 4096u);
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
