#include "src/sign_in_request.hpp"

#include "url/encoding.hpp"
#include "url/url.hpp"

namespace brivane {
namespace {

// The White_Space property of Unicode.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point at `text[i]` and returns its length in bytes. `text` is
// valid UTF-8 (it comes out of the lossy decoder).
std::size_t next_code_point(std::string_view text, std::size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  auto cont = [&](std::size_t k) { return static_cast<char32_t>(text[i + k] & 0x3F); };
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  if (b0 < 0xE0) {
    out = (static_cast<char32_t>(b0 & 0x1F) << 6) | cont(1);
    return 2;
  }
  if (b0 < 0xF0) {
    out = (static_cast<char32_t>(b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    return 3;
  }
  out = (static_cast<char32_t>(b0 & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
  return 4;
}

// The second piece of `line` split at white space, empty pieces dropped.
std::optional<std::string_view> second_piece(std::string_view line) {
  int piece = 0;
  std::size_t start = 0;
  bool in_piece = false;
  for (std::size_t i = 0; i < line.size();) {
    char32_t c = 0;
    const std::size_t length = next_code_point(line, i, c);
    if (is_white_space(c)) {
      if (in_piece) {
        if (piece == 1) return line.substr(start, i - start);
        ++piece;
        in_piece = false;
      }
    } else if (!in_piece) {
      in_piece = true;
      start = i;
    }
    i += length;
  }
  if (in_piece && piece == 1) return line.substr(start);
  return std::nullopt;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool is_whole_request(std::string_view received) {
  // Lines end with LF, a CR before it dropped (RFC 9112 lets a recipient take a bare
  // LF as a line end). The first line is the request line; the first empty line
  // after it ends the head.
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t lf = received.find('\n', start);
    if (lf == std::string_view::npos) return false;
    std::string_view line = received.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = lf + 1;
    if (first) {
      if (line.empty()) return false;
      first = false;
      continue;
    }
    if (line.empty()) return start == received.size();
    std::string_view name = line.substr(0, line.find(':'));
    // White space before the colon is not allowed, but must not hide a body.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (equals_ignoring_ascii_case(name, "content-length") ||
        equals_ignoring_ascii_case(name, "transfer-encoding")) {
      return false;
    }
  }
}

std::optional<std::string> token_from_request(std::string_view received) {
  // LF is a single byte that never occurs inside a UTF-8 sequence and ends any
  // invalid one, so cutting the bytes at the first LF before decoding gives the same
  // line as decoding everything first.
  std::string_view raw_line = received.substr(0, received.find('\n'));
  if (raw_line.size() < received.size() && !raw_line.empty() && raw_line.back() == '\r') {
    raw_line.remove_suffix(1);
  }
  const std::string line = url::utf8_decode_lossy(raw_line);
  if (line.empty()) return std::nullopt;

  const auto target = second_piece(line);
  if (!target) return std::nullopt;

  std::string absolute = "http://localhost";
  absolute += *target;
  const auto parsed = url::parse(absolute);
  if (!parsed) return std::nullopt;
  const auto query = parsed->query();
  if (!query) return std::nullopt;

  for (auto& pair : url::parse_form_urlencoded(*query)) {
    if (pair.name == "token") return std::move(pair.value);
  }
  return std::nullopt;
}

}  // namespace brivane
