#include "url/encoding.hpp"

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

Pairs parse_pairs(std::string_view input) {
  Pairs out;
  for (auto& pair : url::parse_form_urlencoded(input)) out.emplace_back(pair.name, pair.value);
  return out;
}

TEST(FormUrlencoded, Table) {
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

TEST(EncodeToken, Table) {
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
