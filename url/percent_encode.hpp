// Percent-encode sets of the WHATWG URL Standard as byte tables, and the encoder.
// Internal to the url library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "url/ascii.hpp"

namespace url::detail {

// A set of bytes. Every set here contains all bytes >= 0x80, so encoding the UTF-8
// form of a string byte by byte is the same as UTF-8 percent-encoding its code points.
// https://url.spec.whatwg.org/#percent-encoded-bytes
class ByteSet {
 public:
  constexpr ByteSet() = default;
  constexpr bool contains(unsigned char b) const { return (bits_[b >> 6] >> (b & 63)) & 1; }
  constexpr ByteSet with(std::string_view chars) const {
    ByteSet s = *this;
    for (const char c : chars) s.add(static_cast<unsigned char>(c));
    return s;
  }
  constexpr ByteSet with_range(unsigned char first, unsigned char last) const {
    ByteSet s = *this;
    for (unsigned b = first; b <= last; ++b) s.add(static_cast<unsigned char>(b));
    return s;
  }
  constexpr ByteSet without_alphanumerics_and(std::string_view chars) const {
    ByteSet s = *this;
    for (unsigned b = 0; b < 0x80; ++b) {
      if (is_ascii_alphanumeric(static_cast<int>(b))) s.remove(static_cast<unsigned char>(b));
    }
    for (const char c : chars) s.remove(static_cast<unsigned char>(c));
    return s;
  }

 private:
  constexpr void add(unsigned char b) { bits_[b >> 6] |= std::uint64_t{1} << (b & 63); }
  constexpr void remove(unsigned char b) { bits_[b >> 6] &= ~(std::uint64_t{1} << (b & 63)); }
  std::uint64_t bits_[4] = {0, 0, 0, 0};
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

// Appends `input` to `out`, each byte of `set` written as "%" and two upper-case hex
// digits. Runs of bytes outside the set are copied in one go.
inline void percent_encode(std::string& out, std::string_view input, const ByteSet& set) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto b = static_cast<unsigned char>(input[i]);
    if (!set.contains(b)) continue;
    out.append(input.data() + run, i - run);
    const char escape[3] = {'%', kUpperHexDigits[b >> 4], kUpperHexDigits[b & 0x0F]};
    out.append(escape, 3);
    run = i + 1;
  }
  out.append(input.data() + run, input.size() - run);
}

}  // namespace url::detail
