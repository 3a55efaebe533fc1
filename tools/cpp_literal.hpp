// Writing text into generated C++ source.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tools {

// A C++ string literal holding `text`: printable ASCII stays, quotes and backslashes
// are escaped, every other byte is an octal escape.
inline std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

}  // namespace tools
