// ASCII predicates and hex digits, as the Infra Standard names them. Each takes a
// byte (or kEof-like negatives, which match nothing).
#pragma once

#include <cstddef>
#include <string_view>

namespace url {

constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_upper_alpha(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower_alpha(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alpha(int c) { return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c); }
constexpr bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }

constexpr char to_ascii_lower(char c) {
  return is_ascii_upper_alpha(c) ? static_cast<char>(c | 0x20) : c;
}

// The value of an ASCII hex digit, or -1.
constexpr int hex_digit_value(int c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

constexpr bool is_ascii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// `a` equals `lower`, which is already lower case, ignoring ASCII case in `a`.
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace url
