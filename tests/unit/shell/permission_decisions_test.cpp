/*
 * Pins down how remembered permission answers are looked up, turned into text and written to disk.
 * The first two tests record answers in a PermissionDecisions, query it and send its text through
 * serialize() and parse(); the last drives write_file_atomically() and read_whole_file() on a real
 * temporary folder. Each test builds its own store or folder, so they share no state and can run
 * in any order.
 */
#include "shell/core/permission_decisions.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

namespace shell {
namespace {

namespace fs = std::filesystem;
using P = PagePermission;
constexpr const char* kOwn = "http://127.0.0.1:47380";

// Parsing and dumping again strips indent and line ends, so the damaged-file table can state what
// it expects on one line. Text that is not JSON makes parse() throw, which fails the test.
std::string nlohmann_compact(const std::string& text) { return nlohmann::json::parse(text).dump(); }

TEST(PermissionDecisions, AskedUntilAnsweredThenRememberedPerPermissionAndOrigin) {
  PermissionDecisions d;
  const std::vector<P> camera{P::kCamera};
  const std::vector<P> microphone{P::kMicrophone};
  const std::vector<P> both{P::kCamera, P::kMicrophone};
  EXPECT_EQ(d.lookup(kOwn, camera), PermissionAnswer::kAsk);
  d.record(kOwn, camera, true);
  EXPECT_EQ(d.lookup(kOwn, camera), PermissionAnswer::kAllow);
  // Half answered is still a question; one refusal refuses the whole request.
  EXPECT_EQ(d.lookup(kOwn, both), PermissionAnswer::kAsk);
  d.record(kOwn, microphone, false);
  EXPECT_EQ(d.lookup(kOwn, both), PermissionAnswer::kDeny);
  EXPECT_EQ(d.lookup(kOwn, camera), PermissionAnswer::kAllow);
  // Keyed by origin: the same host on another port or scheme is another site, the
  // same origin written with a path is not.
  EXPECT_EQ(d.lookup("http://127.0.0.1:47381", camera), PermissionAnswer::kAsk);
  EXPECT_EQ(d.lookup("https://127.0.0.1:47380", camera), PermissionAnswer::kAsk);
  EXPECT_EQ(d.lookup("http://127.0.0.1:47380/some/page", camera), PermissionAnswer::kAllow);
  // An answer can change (a later prompt after the file was edited).
  d.record(kOwn, camera, false);
  EXPECT_EQ(d.lookup(kOwn, camera), PermissionAnswer::kDeny);
  // Opaque origins are never remembered.
  d.record("data:text/html,x", camera, true);
  EXPECT_EQ(d.serialize().find("data:"), std::string::npos);
}

TEST(PermissionDecisions, TheFileRoundTripsAndUnknownOrDamagedEntriesAreDropped) {
  PermissionDecisions d;
  const std::vector<P> notifications{P::kNotifications};
  const std::vector<P> location{P::kGeolocation};
  d.record(kOwn, notifications, true);
  d.record(kOwn, location, false);
  d.record("https://app.example", notifications, false);
  const std::string text = d.serialize();
  // Compared raw, because the layout is part of the check: "notifications" stands before
  // "geolocation" here, an order nlohmann_compact would lose by sorting the keys.
  EXPECT_EQ(text,
            "{\n"
            "  \"http://127.0.0.1:47380\": {\n"
            "    \"notifications\": \"allow\",\n"
            "    \"geolocation\": \"deny\"\n"
            "  },\n"
            "  \"https://app.example\": {\n"
            "    \"notifications\": \"deny\"\n"
            "  }\n"
            "}\n");
  EXPECT_EQ(PermissionDecisions::parse(text).serialize(), text);
  // The filter is on permission and answer together, so of the two sites with a notifications
  // answer each list holds one.
  EXPECT_EQ(d.origins(P::kNotifications, true), std::vector<std::string>{kOwn});
  EXPECT_EQ(d.origins(P::kNotifications, false), std::vector<std::string>{"https://app.example"});

  const struct {
    const char* text;
    const char* kept;  // what serialize() gives back, compactly compared
  } cases[] = {
      {"", "{}"},
      {"{\"http://127.0.0.1:47380\": {\"camera\": \"allow\"", "{}"},  // cut short
      {"[1, 2]", "{}"},
      {"{\"http://127.0.0.1:47380\": {\"camera\": \"yes\", \"teleport\": \"allow\", "
       "\"microphone\": \"deny\"}}",
       "{\"http://127.0.0.1:47380\":{\"microphone\":\"deny\"}}"},
      {"{\"data:x\": {\"camera\": \"allow\"}, \"HTTP://127.0.0.1:47380/\": {\"camera\": "
       "\"allow\"}}",
       "{\"http://127.0.0.1:47380\":{\"camera\":\"allow\"}}"},
  };
  for (const auto& c : cases) {
    auto round = nlohmann_compact(PermissionDecisions::parse(c.text).serialize());
    EXPECT_EQ(round, c.kept) << c.text;
  }
}

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
  std::string pattern = (fs::temp_directory_path() / "atomic-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the string has to be writable and holds the
  // real folder name afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const std::string path = (root / "made" / "folders" / "permissions.json").string();
  // Neither "made" nor "folders" exists yet, so the write has to create the parents. The longer
  // text goes first so that bytes left over from it would show after the second write.
  ASSERT_TRUE(write_file_atomically(path, "first version, longer than the second"));
  ASSERT_TRUE(write_file_atomically(path, "second"));
  EXPECT_EQ(read_whole_file(path).value_or(""), "second");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The one entry is permissions.json itself; a temporary file left beside it would make two.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root / "made" / "folders"))
    ++entries;
  EXPECT_EQ(entries, 1);
  // A folder where the file should be: an error, and the folder untouched.
  fs::create_directories(root / "taken");
  EXPECT_FALSE(write_file_atomically((root / "taken").string(), "x"));
  EXPECT_TRUE(fs::is_directory(root / "taken"));
  EXPECT_FALSE(read_whole_file((root / "absent").string()));
  fs::remove_all(root);
}

}  // namespace
}  // namespace shell
