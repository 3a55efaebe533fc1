/*
 * Decodes percent-encoded and form-encoded text into UTF-8, and encodes tokens for use in a query.
 * parse_form_urlencoded passes each name and value through percent_decode and then
 * utf8_decode_lossy, in that order because percent-decoding can produce bytes that are not valid
 * UTF-8. No state is kept between calls.
 */
#include "url/encoding.hpp"

#include "url/ascii.hpp"
#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace url {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    // Two more bytes must follow: in "a%4" the "%" is at index 1 and 1 + 2 is not below 3, so it
    // is copied.
    if (c == '%' && i + 2 < input.size()) {
      const int hi = hex_digit_value(input[i + 1]);
      const int lo = hex_digit_value(input[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the digits only, as the loop steps past the "%". Output is not decoded again:
        // "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

// https://encoding.spec.whatwg.org/#utf-8-decode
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
    const Utf8Sequence seq = decode_utf8_at(bytes, i);
    if (seq.valid) {
      out.append(bytes.substr(i, seq.length));
    } else {
      out.append(kReplacement);
    }
    // Invalid sequences advance too, so the loop relies on decode_utf8_at reporting a length of at
    // least one.
    i += seq.length;
  }
  return out;
}

// https://url.spec.whatwg.org/#concept-urlencoded-parser
std::vector<FormPair> parse_form_urlencoded(std::string_view input) {
  std::vector<FormPair> pairs;
  auto decode = [](std::string_view part) {
    std::string plus_replaced(part);
    for (char& c : plus_replaced) {
      // Must come before percent-decoding, so that "%2B" still ends up as a plus sign.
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
        // Splitting happens on the raw text, so an encoded "%3D" or "%26" stays part of the name
        // or value.
        pairs.push_back({decode(piece.substr(0, eq)), decode(piece.substr(eq + 1))});
      }
    }
    start = end + 1;
  }
  return pairs;
}

std::string encode_token(std::string_view token) {
  std::string out;
  out.reserve(token.size() * 3);
  detail::percent_encode(out, token, detail::kTokenSet);
  return out;
}

}  // namespace url
