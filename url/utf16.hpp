// UTF-16 to and from code points, for the ICU calls of the IDNA code and its tools.
// Internal to the url library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace url::detail {

inline void append_utf16(std::u32string_view code_points, std::u16string& out) {
  for (const char32_t c : code_points) {
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
  }
}

// `units` is well-formed UTF-16, as ICU writes it.
inline void append_code_points(std::u16string_view units, std::u32string& out) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
      out.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      out.push_back(u);
    }
  }
}

}  // namespace url::detail
