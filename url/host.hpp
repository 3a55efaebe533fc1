// The host parser and serializer of the WHATWG URL Standard. Internal to the url library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace url::detail {

// Parses `input` as a host and appends its serialization to `out`. `is_opaque` is true
// for URLs whose scheme is not special. Returns false on failure; `out` may then hold
// a partial result past its original size.
bool parse_host(std::string_view input, bool is_opaque, std::string& out);

// The pieces, exposed for their own tests and for the fuzzer.
bool parse_ipv6(std::string_view input, std::string& out);
bool parse_opaque_host(std::string_view input, std::string& out);
bool ends_in_a_number(std::string_view domain);

// The Standard's forbidden host code points, for one byte of ASCII.
// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(unsigned char b) {
  switch (b) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Appends `n` in decimal.
void append_decimal(std::string& out, std::uint32_t n);

}  // namespace url::detail
