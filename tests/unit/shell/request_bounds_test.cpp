/*
 * Checks the nesting count and the size limit applied to the text of a request. json_nesting_depth
 * follows brackets outside strings and gives up one past its limit; check_request_text judges size
 * before depth, so a text that breaks both gets the size message. The cases sit on both sides of
 * the limits, and the last test covers the default bounds.
 */
#include "shell/core/request_bounds.hpp"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

// With the default inner text the result has 2 * levels + 1 bytes: nested(3) is [[[1]]], 7 bytes.
std::string nested(std::size_t levels, const std::string& inner = "1") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

struct DepthCase {
  const char* what;
  std::string text;
  std::size_t depth;
};

TEST(JsonNestingDepth, CountsArraysAndObjectsButNothingInsideStrings) {
  // In the unbalanced case the leading closers leave the count at 0, so the two openers after them
  // give 2; a count that had sunk to -2 would end at 0.
  const DepthCase cases[] = {
      {"a scalar", "1", 0},
      {"an empty object", "{}", 1},
      {"an object holding an array", R"({"a":[1,2]})", 2},
      {"siblings do not add up", "[[1],[2],[3]]", 2},
      {"brackets inside a string", R"({"a":"[[[{{{"})", 1},
      {"an escaped quote keeps the string open", R"(["\"[[[["])", 1},
      {"an escaped backslash closes it", R"(["\\",[[1]]])", 3},
      {"an unbalanced closer is not a negative depth", "]][[1]]", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(json_nesting_depth(c.text, 100), c.depth) << c.what;
}

TEST(JsonNestingDepth, StopsReadingOnceBeyondTheLimit) {
  // 30,000 levels: the answer is "one past the limit", found without reading on.
  EXPECT_EQ(json_nesting_depth(nested(30000), 32), 33u);
}

struct BoundsCase {
  const char* what;
  std::string text;
  const char* error;  // nullptr: within the bounds
};

TEST(CheckRequestText, RefusesTooLargeBeforeTooDeep) {
  // Small bounds let a case break one limit alone: nested(4) is 9 bytes, so only its depth is
  // wrong, while nested(40) has 81 bytes and breaks both. The quoted nested(20) has 43 bytes and
  // no depth. Bare spaces pass, since the check does not ask for valid JSON.
  const RequestBounds bounds{64, 3};
  const BoundsCase cases[] = {
      {"small and flat", R"({"url":"https://x"})", nullptr},
      {"exactly the size", std::string(64, ' '), nullptr},
      {"one byte too many", std::string(65, ' '), "request too large: more than 64 bytes"},
      {"exactly the depth", nested(3), nullptr},
      {"one level too deep", nested(4), "request nested too deeply: more than 3 levels"},
      {"too large and too deep", nested(40), "request too large: more than 64 bytes"},
      {"deep only inside a string", "\"" + nested(20) + "\"", nullptr},
  };
  for (const auto& c : cases) {
    const auto checked = check_request_text(c.text, bounds);
    if (c.error == nullptr) {
      EXPECT_TRUE(checked) << c.what;
    } else {
      ASSERT_FALSE(checked) << c.what;
      EXPECT_EQ(checked.error().message, c.error) << c.what;
    }
  }
}

TEST(CheckRequestText, TheDefaultsSayWhatTheyAre) {
  EXPECT_EQ(request_too_large_error(), "request too large: more than 1048576 bytes");
  EXPECT_EQ(request_too_deep_error(), "request nested too deeply: more than 32 levels");
  EXPECT_FALSE(check_request_text(std::string(kRequestBounds.max_bytes + 1, ' ')));
  // 32 levels are exactly the limit, and still allowed.
  EXPECT_TRUE(check_request_text(nested(kRequestBounds.max_depth)));
}

}  // namespace
}  // namespace shell
