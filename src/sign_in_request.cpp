#include "src/sign_in_request.hpp"

#include "url/ascii.hpp"
#include "url/encoding.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

namespace brivane {
namespace {

// The White_Space property of Unicode.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The second piece of `line` split at white space, empty pieces dropped.
std::optional<std::string_view> second_piece(std::string_view line) {
  int piece = 0;
  std::size_t start = 0;
  bool in_piece = false;
  for (std::size_t i = 0; i < line.size();) {
    const url::Utf8Sequence seq = url::decode_utf8_at(line, i);
    if (is_white_space(seq.code_point)) {
      if (in_piece) {
        if (piece == 1) return line.substr(start, i - start);
        ++piece;
        in_piece = false;
      }
    } else if (!in_piece) {
      in_piece = true;
      start = i;
    }
    i += seq.length;
  }
  if (in_piece && piece == 1) return line.substr(start);
  return std::nullopt;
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
    if (url::equals_ignoring_ascii_case(name, "content-length") ||
        url::equals_ignoring_ascii_case(name, "transfer-encoding")) {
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
