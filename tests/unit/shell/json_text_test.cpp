#include "shell/core/json_text.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(JsonText, ReadsOneWholeValueAndRefusesAnythingElse) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::optional<nlohmann::json> expected;
  };
  const Case cases[] = {
      {"[1]", nlohmann::json::array({1})},
      {" {\"a\": \"b\"} ", nlohmann::json{{"a", "b"}}},
      {"null", nlohmann::json()},
      {"\"x\"", nlohmann::json("x")},
      {"[1]\0x"s, std::nullopt},   // read up to the NUL, it would be [1]
      {"\0[1]"s, std::nullopt},
      {"[\"a\0b\"]"s, std::nullopt},
      {"[1] 2", std::nullopt},     // a second value after the first
      {"[1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_json_text(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace shell
