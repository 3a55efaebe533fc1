/*
 * Checks the form parser, the two UTF-8 decoders and the token encoder, each with a table that one
 * loop walks through. The checks are EXPECTs, so a failing row does not stop the rows after it.
 * The parser and the decoders are held to the same rule for broken bytes, which is why similar
 * sequences turn up in several tables.
 */
#include "url/encoding.hpp"
#include "url/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FormCase {
  const char* input;
  Pairs expected;
};

// Turns the parser's own pairs into std::pair, which can be compared and printed as a whole. Order
// and duplicates are kept, so the tests check those too.
Pairs parse_pairs(std::string_view input) {
  Pairs out;
  for (auto& pair : url::parse_form_urlencoded(input)) out.emplace_back(pair.name, pair.value);
  return out;
}

TEST(FormUrlencoded, Table) {
  // Splitting comes before decoding, and only the first equals sign splits: "a=b=c" gives the
  // value "b=c". An empty piece between ampersands yields no pair, but "=v" yields one with an
  // empty name. E2 82 is a good start of a longer sequence and becomes one mark, whereas 80 may
  // not follow E0, so E0 80 80 becomes three.
  const std::vector<FormCase> cases = {
      {"a+b=c+d", {{"a b", "c d"}}},
      {"a=%2B", {{"a", "+"}}},
      {"%74oken=x", {{"token", "x"}}},
      {"a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
      {"&&", {}},
      {"", {}},
      {"bare", {{"bare", ""}}},
      {"name=", {{"name", ""}}},
      {"=v", {{"", "v"}}},
      {"a=b=c", {{"a", "b=c"}}},
      // Invalid UTF-8: each maximal invalid subpart is one U+FFFD.
      {"t=%FF", {{"t", "\xEF\xBF\xBD"}}},
      {"t=%E2%82", {{"t", "\xEF\xBF\xBD"}}},                             // truncated sequence: one
      {"t=%E0%80%80", {{"t", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},  // overlong: three
      {"t=%ED%A0%80", {{"t", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},  // surrogate
      {"t=%F0%9F%98%80x", {{"t", "\xF0\x9F\x98\x80x"}}},
      {"t=%C3%A9%C3", {{"t", "\xC3\xA9\xEF\xBF\xBD"}}},
      {"t=%", {{"t", "%"}}},
      {"t=%zz", {{"t", "%zz"}}},
      {"t=%4", {{"t", "%4"}}},
      {"t=100%25", {{"t", "100%"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_pairs(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(Utf8DecodeLossy, MaximalSubparts) {
  // Inputs are std::string so that the last row can carry a zero byte; its explicit length of 3
  // keeps what follows that byte.
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\x80", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\xF0\x9F\x98x", "\xEF\xBF\xBDx"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(url::utf8_decode_lossy(c.input), c.expected);
}

// The one decoder behind the parser's validity check, IDNA and the sign-in request
// reader: the code point it yields, and how far it steps over an invalid prefix.
TEST(DecodeUtf8At, CodePointAndLength) {
  // For invalid input, length is the part to step over and is at least 1 in these rows, so a
  // caller's loop moves on. F0 9F 98 followed by "A" gives 3, which leaves the letter to be read
  // next.
  const struct {
    std::string bytes;
    char32_t code_point;
    std::size_t length;
    bool valid;
  } cases[] = {
      {"A", 0x41, 1, true},
      {"\xC3\xA9", 0xE9, 2, true},
      {"\xE3\x80\x80", 0x3000, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\xC2", 0xFFFD, 1, false},
      {"\xC1\xBF", 0xFFFD, 1, false},
      {"\xE0\x9F\xBF", 0xFFFD, 1, false},
      {"\xED\xA0\x80", 0xFFFD, 1, false},
      {"\xF0\x9F\x98", 0xFFFD, 3, false},
      {"\xF0\x9F\x98"
       "A",
       0xFFFD, 3, false},
      {"\xF5\x80\x80\x80", 0xFFFD, 1, false},
  };
  for (const auto& c : cases) {
    const url::Utf8Sequence seq = url::decode_utf8_at(c.bytes, 0);
    EXPECT_EQ(seq.code_point, c.code_point) << testing::PrintToString(c.bytes);
    EXPECT_EQ(seq.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(seq.valid, c.valid) << testing::PrintToString(c.bytes);
    // Holds because each valid row is exactly one sequence; a row with a valid start and broken
    // bytes after it would need a separate expectation.
    EXPECT_EQ(url::is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
  }
}

TEST(EncodeToken, Table) {
  // A space must become %20 and a plus %2B, since the form parser reads a bare plus as a space:
  // "a+b" goes out as "a%2Bb" and comes back as "a+b". Non-ASCII text is escaped byte by byte.
  const struct {
    const char* token;
    const char* expected;
  } cases[] = {
      {"a b", "a%20b"}, {"a+b", "a%2Bb"},     {"a/b", "a%2Fb"},
      {"a=b", "a%3Db"}, {"100%", "100%25"},   {"\xC3\xA9", "%C3%A9"},
      {"-._~", "-._~"}, {"AZaz09", "AZaz09"}, {"?&#", "%3F%26%23"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(url::encode_token(c.token), c.expected) << c.token;
}

}  // namespace
