// The UTF-8 decoder of the Encoding Standard, one sequence at a time: no overlong
// forms, surrogates or values above U+10FFFF. Everything that reads UTF-8 (the URL
// parser, the lossy decoder, IDNA, the sign-in request reader) steps through it.
#pragma once

#include <cstddef>
#include <string_view>

namespace url {

struct Utf8Sequence {
  char32_t code_point;  // U+FFFD when !valid
  std::size_t length;   // bytes consumed, at least 1
  bool valid;
};

// Decodes the sequence that starts at bytes[i] (i < bytes.size()). An invalid one
// consumes its maximal subpart, which one U+FFFD replaces.
constexpr Utf8Sequence decode_utf8_at(std::string_view bytes, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    needed = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
    needed = 2;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
    needed = 3;
    cp = b0 & 0x07;
  } else {
    return {0xFFFD, 1, false};
  }
  for (std::size_t k = 1; k <= needed; ++k) {
    if (i + k >= bytes.size()) return {0xFFFD, k, false};
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if (b < lower || b > upper) return {0xFFFD, k, false};
    cp = (cp << 6) | (b & 0x3F);
    lower = 0x80;
    upper = 0xBF;
  }
  return {cp, needed + 1, true};
}

constexpr bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Sequence seq = decode_utf8_at(bytes, i);
    if (!seq.valid) return false;
    i += seq.length;
  }
  return true;
}

}  // namespace url
