/*
 * Turns the host part of a URL into its serialized form, appending to the caller's string and
 * reporting failure as false. parse_host picks the route: text in brackets goes to the IPv6
 * parser, an opaque host is checked and percent-encoded, and anything else is treated as a domain.
 * A domain first takes a one-pass ASCII route that falls back to percent-decoding and UTS #46 when
 * it meets something it cannot settle. The resulting ASCII domain is then tested for a numeric
 * last label, and if it has one it must parse as IPv4, whose dotted form replaces it. The address
 * parsers return numbers and write nothing, so text is produced only once an address is known to
 * be valid.
 */
#include "url/host.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "url/ascii.hpp"
#include "url/encoding.hpp"
#include "url/idna.hpp"
#include "url/percent_encode.hpp"

namespace url::detail {
namespace {

// Values above this cannot be part of any IPv4 address; parsing saturates here so
// long inputs do not overflow.
constexpr std::uint64_t kIpv4NumberCap = std::uint64_t{1} << 40;

// https://url.spec.whatwg.org/#ipv4-number-parser
// Returns nullopt on failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // Only a prefix was present, so "0x" counts as zero, while an input empty from the start has
  // failed above. A lone "0" never gets here, since the octal branch needs two characters.
  if (input.empty()) return 0;
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_digit_value(c);
    // The hex lookup serves all three radixes, so this check also rejects "08", whose 8 is not an
    // octal digit.
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    // The cap exceeds the largest limit parse_ipv4 applies, 2^32, so a capped value is still
    // refused there. One more step from the cap is at most 2^40 * 16 + 15, which fits in 64 bits.
    if (value > kIpv4NumberCap) value = kIpv4NumberCap;
  }
  return value;
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
// Returns nullopt on failure.
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  if (!input.empty() && input.back() == '.') {
    // A trailing dot is allowed when something precedes it.
    if (input.size() > 1) input.remove_suffix(1);
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Tested before the part is stored, so a fifth part cannot write past the array.
    if (count == 4) return std::nullopt;
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers[count - 1];
  // The last number fills all the bytes the earlier ones leave: below 2^32 when alone, below 2^24
  // after one other, below 256 as the fourth. "127.1" thus gives 127 * 2^24 + 1, which is
  // 127.0.0.1.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t ipv4 = last;
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int i = 3; i >= 0; --i) {
    append_decimal(out, (address >> (8 * i)) & 0xFF);
    if (i != 0) out.push_back('.');
  }
}

using Ipv6Address = std::array<std::uint16_t, 8>;

// https://url.spec.whatwg.org/#concept-ipv6-parser
std::optional<Ipv6Address> parse_ipv6_address(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Reading past the end yields a NUL, so the leading-colon test needs no length check.
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto eof = [&] { return pointer >= input.size(); };

  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (!eof()) {
    // Input remains although all eight pieces are filled. This also keeps the writes to address
    // below in range.
    if (piece_index == 8) return std::nullopt;
    if (input[pointer] == ':') {
      // A second "::" would make the length of each gap ambiguous.
      if (compress) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !eof() && hex_digit_value(input[pointer]) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit_value(input[pointer]));
      ++pointer;
      ++length;
    }
    if (!eof() && input[pointer] == '.') {
      if (length == 0) return std::nullopt;
      // Go back over the digits just read as hex, because they are the first decimal number of an
      // embedded IPv4 address.
      pointer -= length;
      // The IPv4 part fills two pieces, so it can start at piece 6 at the latest.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!eof()) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (input[pointer] == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (eof() || !is_ascii_digit(input[pointer])) return std::nullopt;
        while (!eof() && is_ascii_digit(input[pointer])) {
          const unsigned number = static_cast<unsigned>(input[pointer] - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            // A digit after a leading zero is refused, so "0" passes but "01" and "00" do not.
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two numbers share one piece, the first ending up in the high byte: 192 then 168 gives
        // 192 * 256 + 168 = 0xC0A8. The index therefore moves on only after the second and fourth
        // numbers.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (!eof() && input[pointer] == ':') {
      ++pointer;
      // A single colon at the end is an error. In "1::" the second colon is still unread here, so
      // the next round takes it as the compression.
      if (eof()) return std::nullopt;
    } else if (!eof()) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Pieces read after "::" sit right behind it and must move to the end, last one first, with
    // the zeros swapped into their place. For "1::2", compress is 2 and piece_index 3, so one swap
    // moves the 2 from piece 2 to piece 7.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
void serialize_ipv6(const Ipv6Address& address, std::string& out) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  // Starting at 1 with a strict comparison leaves a single zero piece uncompressed and lets the
  // earlier of two equal runs win.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  out.push_back('[');
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // Past the first piece, the previous piece has already written one colon, so one more
      // completes the "::".
      out.append(i == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    const unsigned piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      // Leading zeros are dropped but the last digit is always written: 0x0DB8 becomes "db8" and 0
      // becomes "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kLowerHexDigits[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
}

// How the host parser's bytes are read when they are plain ASCII.
enum DomainByte : std::uint8_t { kDomainKept, kDomainUpper, kDomainForbidden, kDomainOther };
// "%" is classed before the forbidden test so that it leads to decoding, not to a verdict on the
// raw byte.
constexpr auto kDomainBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    if (b >= 0x80 || c == '%') {
      table[b] = kDomainOther;
    } else if (is_forbidden_host_code_point(c) || c <= 0x1F || c == 0x7F) {
      table[b] = kDomainForbidden;
    } else {
      table[b] = is_ascii_upper_alpha(c) ? kDomainUpper : kDomainKept;
    }
  }
  return table;
}();

// Domain to ASCII of an ASCII domain that holds no "%" and no label starting with
// "xn--" is its lower-casing: this writes it to `out` in the one pass that checks it,
// and says whether it is a valid domain (not empty, no forbidden domain code point).
// nullopt: the domain needs the whole of domain to ASCII; `out` then holds a partial
// result past its original size.
std::optional<bool> lower_case_ascii_domain(std::string_view input, std::string& out) {
  const std::size_t start = out.size();
  const std::size_t size = input.size();
  out.resize(start + size);
  char* const to = out.data() + start;
  const char* const from = input.data();
  bool forbidden = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = from[i];
    const std::uint8_t kind = kDomainBytes[static_cast<unsigned char>(c)];
    if (kind == kDomainOther) return std::nullopt;
    // A label that starts with "xn--" goes through UTS #46, which checks it.
    if ((c | 0x20) == 'x' && (i == 0 || from[i - 1] == '.') && i + 4 <= size &&
        (from[i + 1] | 0x20) == 'n' && from[i + 2] == '-' && from[i + 3] == '-') {
      return std::nullopt;
    }
    to[i] = kind == kDomainUpper ? static_cast<char>(c | 0x20) : c;
    // Remembered instead of returned at once, because a later byte may still send the whole domain
    // down the other route.
    forbidden = forbidden || kind == kDomainForbidden;
  }
  return size != 0 && !forbidden;
}

// Domain to ASCII for everything else: percent-decoded, then UTS #46.
bool domain_to_unicode_then_ascii(std::string_view input, std::string& out) {
  // Decoding can yield bytes that are not valid UTF-8, so they are repaired before UTS #46
  // processing. Without "%" the input is passed on as it is.
  if (input.find('%') == std::string_view::npos) return domain_to_ascii(input, out);
  return domain_to_ascii(utf8_decode_lossy(percent_decode(input)), out);
}

}  // namespace

void append_decimal(std::string& out, std::uint32_t n) {
  // Ten digits hold the largest 32-bit value, 4294967295. They are produced lowest first and then
  // appended in reverse; the do loop makes 0 come out as "0".
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) out.push_back(digits[--count]);
}

// Takes the address without its brackets, though the text it appends has them. On failure `out` is
// unchanged.
bool parse_ipv6(std::string_view input, std::string& out) {
  const auto address = parse_ipv6_address(input);
  if (!address) return false;
  serialize_ipv6(*address, out);
  return true;
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
bool parse_opaque_host(std::string_view input, std::string& out) {
  // The whole input is checked before anything is appended, so a refused host leaves `out` as it
  // was.
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return false;
  }
  percent_encode(out, input, kC0ControlSet);
  return true;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') {
    if (domain.size() == 1) return false;
    domain.remove_suffix(1);
  }
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (const char c : last) all_digits = all_digits && is_ascii_digit(c);
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-host-parser
bool parse_host(std::string_view input, bool is_opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return false;
    return parse_ipv6(input.substr(1, input.size() - 2), out);
  }
  if (is_opaque) return parse_opaque_host(input, out);

  // Earlier content of `out` is kept, and only what lies past this point is rewritten. After a
  // false return, `out` may hold extra bytes from here on.
  const std::size_t start = out.size();
  if (const auto ascii = lower_case_ascii_domain(input, out)) {
    if (!*ascii) return false;
  } else {
    // Discard the partial lower-cased text before the full conversion writes its own.
    out.resize(start);
    if (!domain_to_unicode_then_ascii(input, out)) return false;
  }
  // This view points into `out`, so it must not be used after the resize below; by then the
  // address is held as a number.
  const std::string_view ascii(out.data() + start, out.size() - start);
  if (!ends_in_a_number(ascii)) return true;
  const auto ipv4 = parse_ipv4(ascii);
  if (!ipv4) return false;
  out.resize(start);
  serialize_ipv4(*ipv4, out);
  return true;
}

}  // namespace url::detail
