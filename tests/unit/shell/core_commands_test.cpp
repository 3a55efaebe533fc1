/*
 * Exercises path_command, which takes an operation name, JSON arguments and an application
 * identifier and returns either a JSON value or an error, and event_payload_text, which turns an
 * event's JSON into text. The path tests cover lexical results, refused arguments and folders
 * resolved from the XDG variables.
 */
#include "shell/core/core_commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace shell {
namespace {

using Json = nlohmann::json;

struct PathCase {
  const char* operation;
  const char* args;
  Json expected;
};

TEST(PathCommand, AnswersLikeAPathLibrary) {
  const PathCase cases[] = {
      {"basename", R"({"path": "/a/b/c.txt"})", "c.txt"},
      {"dirname", R"({"path": "/a/b/c.txt"})", "/a/b"},
      {"extname", R"({"path": "/a/b/c.tar.gz"})", "gz"},
      {"extname", R"({"path": "/a/b/README"})", ""},
      {"is_absolute", R"({"path": "/a"})", true},
      {"is_absolute", R"({"path": "a/b"})", false},
      {"normalize", R"({"path": "/a/./b/../c//d"})", "/a/c/d"},
      {"join", R"({"paths": ["/a", "b", "../c"]})", "/a/c"},
  };
  for (const auto& c : cases) {
    auto result = path_command(c.operation, Json::parse(c.args), "com.example.app");
    ASSERT_TRUE(result.ok()) << c.operation << " " << c.args;
    EXPECT_EQ(result.value(), c.expected) << c.operation << " " << c.args;
  }
}

TEST(PathCommand, RefusesMissingOrWrongArguments) {
  // Only failure is checked here, so the expected field is a filler that the loop never reads.
  const PathCase cases[] = {
      {"basename", R"({})", nullptr},
      {"basename", R"({"path": 3})", nullptr},
      {"join", R"({"paths": ["a", 1]})", nullptr},
      {"resolve_directory", R"({"directory": "Nowhere"})", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(path_command(c.operation, Json::parse(c.args), "com.example.app").ok())
        << c.operation << c.args;
  }
}

TEST(PathCommand, ResolvesTheApplicationsOwnFoldersUnderTheBaseDirectories) {
  // Must run before the calls below, which are expected to answer from these values. The last
  // argument replaces a value already in the environment, so the result doesn't depend on who runs
  // the test.
  setenv("XDG_DATA_HOME", "/home/u/.local/share", 1);
  setenv("XDG_CACHE_HOME", "/home/u/.cache", 1);
  const std::pair<const char*, const char*> cases[] = {
      {R"({"directory": "AppData"})", "/home/u/.local/share/com.example.app"},
      {R"({"directory": "AppCache", "path": "x/y"})", "/home/u/.cache/com.example.app/x/y"},
      {R"({"directory": "Data"})", "/home/u/.local/share"},
  };
  for (const auto& [args, expected] : cases) {
    auto result = path_command("resolve_directory", Json::parse(args), "com.example.app");
    ASSERT_TRUE(result.ok()) << args;
    EXPECT_EQ(result.value(), expected) << args;
  }
}

TEST(EventPayloadText, KeepsTextsAndWritesOtherValuesCompactly) {
  EXPECT_EQ(event_payload_text(Json::parse(R"(["brivane://x?token=t"])")),
            R"(["brivane://x?token=t"])");
  // A JSON string is returned as its bare text, without the quotes and escapes that serializing
  // would add. Here the text looks like an array and must still pass through unchanged.
  EXPECT_EQ(event_payload_text(Json("[\"a\"]")), "[\"a\"]");
  EXPECT_EQ(event_payload_text(Json::parse(R"({"a": [1, 2]})")), R"({"a":[1,2]})");
}

}  // namespace
}  // namespace shell
