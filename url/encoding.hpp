// Percent-encoding, UTF-8 decoding and application/x-www-form-urlencoded reading, as
// the WHATWG URL and Encoding Standards define them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace url {

// Percent-decodes bytes: "%" followed by two hex digits becomes that byte; anything
// else, a lone "%" included, is copied.
std::string percent_decode(std::string_view input);

// UTF-8 decode with replacement: each maximal invalid subpart becomes one U+FFFD.
// The result is valid UTF-8.
std::string utf8_decode_lossy(std::string_view bytes);

struct FormPair {
  std::string name;
  std::string value;
};

// The application/x-www-form-urlencoded parser: split at "&", skip empty pieces,
// split each at its first "=", "+" to space, percent-decode, lossy UTF-8 decode.
std::vector<FormPair> parse_form_urlencoded(std::string_view input);

// Encodes a sign-in token for a query value: ASCII letters, digits and "-", ".", "_",
// "~" stay; every other byte becomes "%" and two upper-case hex digits.
std::string encode_token(std::string_view token);

}  // namespace url
