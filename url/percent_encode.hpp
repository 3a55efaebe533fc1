// Percent-encode sets of the WHATWG URL Standard as byte tables, and the encoder.
// Internal to the url library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "url/ascii.hpp"

namespace url::detail {

// A set of bytes, as a table with one entry per byte: asking about a byte is one load.
// Every set here contains all bytes >= 0x80, so encoding the UTF-8 form of a string
// byte by byte is the same as UTF-8 percent-encoding its code points.
// https://url.spec.whatwg.org/#percent-encoded-bytes
class ByteSet {
 public:
  constexpr ByteSet() = default;
  constexpr bool contains(unsigned char b) const { return member_[b]; }
  constexpr ByteSet with(std::string_view chars) const {
    ByteSet s = *this;
    for (const char c : chars) s.member_[static_cast<unsigned char>(c)] = true;
    return s;
  }
  constexpr ByteSet with_range(unsigned char first, unsigned char last) const {
    ByteSet s = *this;
    for (unsigned b = first; b <= last; ++b) s.member_[b] = true;
    return s;
  }
  constexpr ByteSet without_alphanumerics_and(std::string_view chars) const {
    ByteSet s = *this;
    for (unsigned b = 0; b < 0x80; ++b) {
      if (is_ascii_alphanumeric(static_cast<int>(b))) s.member_[b] = false;
    }
    for (const char c : chars) s.member_[static_cast<unsigned char>(c)] = false;
    return s;
  }

 private:
  bool member_[256] = {};
};

// C0 controls and everything above "~".
inline constexpr ByteSet kC0ControlSet = ByteSet().with_range(0x00, 0x1F).with_range(0x7F, 0xFF);
inline constexpr ByteSet kFragmentSet = kC0ControlSet.with(" \"<>`");
inline constexpr ByteSet kQuerySet = kC0ControlSet.with(" \"#<>");
inline constexpr ByteSet kSpecialQuerySet = kQuerySet.with("'");
inline constexpr ByteSet kPathSet = kQuerySet.with("?^`{}");
inline constexpr ByteSet kUserinfoSet = kPathSet.with("/:;=@[\\]^|");
// Everything but RFC 3986's unreserved characters: what a sign-in token is escaped
// with when it goes into a query value.
inline constexpr ByteSet kTokenSet =
    ByteSet().with_range(0x00, 0xFF).without_alphanumerics_and("-._~");

inline void append_percent_encoded_byte(std::string& out, unsigned char b) {
  const char escape[3] = {'%', kUpperHexDigits[b >> 4], kUpperHexDigits[b & 0x0F]};
  out.append(escape, 3);
}

// Appends data[begin, end) percent-encoded, every byte of it.
inline void append_percent_encoded_bytes(std::string& out, const char* data, std::size_t begin,
                                         std::size_t end) {
  const std::size_t at = out.size();
  out.resize(at + 3 * (end - begin));
  char* to = out.data() + at;
  for (std::size_t i = begin; i < end; ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    to[0] = '%';
    to[1] = kUpperHexDigits[b >> 4];
    to[2] = kUpperHexDigits[b & 0x0F];
    to += 3;
  }
}

// Appends `input` to `out`, each byte of `set` written as "%" and two upper-case hex
// digits. Runs of bytes outside the set are copied in one go.
inline void percent_encode(std::string& out, std::string_view input, const ByteSet& set) {
  const char* const data = input.data();
  std::size_t run = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    if (!set.contains(b)) continue;
    out.append(data + run, i - run);
    append_percent_encoded_byte(out, b);
    run = i + 1;
  }
  out.append(data + run, input.size() - run);
}

// Percent-encodes `input` from `from` up to its first byte that `stops` says ends the
// run, and returns that byte's position (input.size() when there is none). `scan` is
// `set` with the stopping bytes added, so that the bytes copied as they are cost one
// look-up each.
template <typename Stops>
std::size_t percent_encode_until(std::string& out, std::string_view input, std::size_t from,
                                 const ByteSet& scan, const ByteSet& set, Stops stops) {
  const char* const data = input.data();
  const std::size_t size = input.size();
  std::size_t run = from;
  std::size_t i = from;
  while (i < size) {
    const auto b = static_cast<unsigned char>(data[i]);
    if (!scan.contains(b)) {
      ++i;
      continue;
    }
    if (stops(b)) break;
    if (!set.contains(b)) {
      ++i;
      continue;
    }
    // A run of bytes to encode (the bytes of a UTF-8 sequence, say) is written at once.
    std::size_t end = i + 1;
    while (end < size && set.contains(static_cast<unsigned char>(data[end])) &&
           !stops(static_cast<unsigned char>(data[end]))) {
      ++end;
    }
    out.append(data + run, i - run);
    append_percent_encoded_bytes(out, data, i, end);
    run = i = end;
  }
  out.append(data + run, i - run);
  return i;
}

}  // namespace url::detail
