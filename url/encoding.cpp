#include "url/encoding.hpp"

#include <cstdint>

namespace url {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the longest prefix of `s` that begins a well-formed UTF-8 sequence
// (1 to 4), and whether that prefix is the whole sequence. This follows the
// Encoding Standard's UTF-8 decoder, so a maximal invalid subpart is replaced by
// exactly one U+FFFD.
struct Step {
  size_t length;
  bool complete;
};

Step utf8_step(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {1, true};
  size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    needed = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
    needed = 2;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
    needed = 3;
  } else {
    return {1, false};
  }
  size_t i = 1;
  for (; i <= needed; ++i) {
    if (i >= s.size()) return {i, false};
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lower || b > upper) return {i, false};
    lower = 0x80;
    upper = 0xBF;
  }
  return {i, true};
}

}  // namespace

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '%' && i + 2 < input.size()) {
      const int hi = hex_value(input[i + 1]);
      const int lo = hex_value(input[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

std::string utf8_decode_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // Copy a run of ASCII at once; that is nearly all of what we see.
    size_t run = i;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    out.append(bytes.substr(i, run - i));
    i = run;
    if (i >= bytes.size()) break;
    const Step step = utf8_step(bytes.substr(i));
    if (step.complete) {
      out.append(bytes.substr(i, step.length));
    } else {
      out.append(kReplacement);
    }
    i += step.length;
  }
  return out;
}

std::vector<FormPair> parse_form_urlencoded(std::string_view input) {
  std::vector<FormPair> pairs;
  auto decode = [](std::string_view part) {
    std::string plus_replaced(part);
    for (char& c : plus_replaced) {
      if (c == '+') c = ' ';
    }
    return utf8_decode_lossy(percent_decode(plus_replaced));
  };
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view piece = input.substr(start, end - start);
    if (!piece.empty()) {
      const size_t eq = piece.find('=');
      if (eq == std::string_view::npos) {
        pairs.push_back({decode(piece), std::string()});
      } else {
        pairs.push_back({decode(piece.substr(0, eq)), decode(piece.substr(eq + 1))});
      }
    }
    start = end + 1;
  }
  return pairs;
}

std::string encode_token(std::string_view token) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(token.size() * 3);
  for (const char c : token) {
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

}  // namespace url
