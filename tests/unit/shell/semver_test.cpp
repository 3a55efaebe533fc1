/*
 * Runs parse_version over two tables of literal texts, one it must accept and one it must refuse.
 * An accepted text is compared with the expected Version and then printed back with to_string, so
 * parsing and printing have to agree to the character.
 */
#include "shell/core/semver.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

struct ValidCase {
  const char* text;
  Version expected;
};

TEST(ParseVersion, AcceptsTheGrammar) {
  const ValidCase cases[] = {
      {"0.1.0", {0, 1, 0, "", ""}},
      {"1.2.3", {1, 2, 3, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},  // build identifiers may have leading zeros
      {"1.0.0-rc.1+build.1-x", {1, 0, 0, "rc.1", "build.1-x"}},
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_version(c.text);
    // An assertion rather than an expectation, because the next lines dereference the optional.
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
    // "1.0.0+001" must come back with its zeros, so a build identifier has to be kept as text and
    // not as a number.
    EXPECT_EQ(parsed->to_string(), c.text);
  }
}

TEST(ParseVersion, RefusesWhatTheGrammarDoesNot) {
  // The last entry is one above the largest 64-bit unsigned value, which the accepting table
  // holds; it must be refused, not wrapped to 0.
  const char* cases[] = {
      "",
      "1",
      "1.2",
      "1.2.3.4",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "v1.2.3",
      " 1.2.3",
      "1.2.3 ",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-01",
      "1.2.3-a..b",
      "1.2.3-a_b",
      "1.2.3+a..b",
      "1.2.-3",
      "-1.2.3",
      "1.2.3-+",
      "1..3",
      "a.b.c",
      "1.2.3-é",
      "18446744073709551616.0.0",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(parse_version(text).has_value()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace shell
