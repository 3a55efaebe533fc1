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
using P = SitePermission;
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

TEST(PermissionDecisions, TheFileRoundTripsAndKeepsWhatItDoesNotKnow) {
  PermissionDecisions d;
  const std::vector<P> notifications{P::kNotifications};
  const std::vector<P> location{P::kGeolocation};
  d.record(kOwn, notifications, true);
  d.record(kOwn, location, false);
  d.record("https://app.example", notifications, false);
  const std::string text = d.serialize();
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
  EXPECT_EQ(d.origins(P::kNotifications, true), std::vector<std::string>{kOwn});
  EXPECT_EQ(d.origins(P::kNotifications, false), std::vector<std::string>{"https://app.example"});

  const struct {
    const char* text;
    const char* kept;  // what serialize() gives back, compactly compared
    bool damaged;      // kept aside before it is written over
  } cases[] = {
      {"", "{}", false},
      {" \n", "{}", false},
      {"{\"http://127.0.0.1:47380\": {\"camera\": \"allow\"", "{}", true},  // cut short
      {"[1, 2]", "{}", true},
      {"\x89PNG\r\n\x1a\n", "{}", true},
      // Names and values of a later version, and entries of another shape, are written
      // back as they were.
      {"{\"http://127.0.0.1:47380\": {\"camera\": \"yes\", \"teleport\": \"allow\", "
       "\"microphone\": \"deny\", \"midi\": {\"sysex\": true}}, \"version\": 2, "
       "\"notes\": [\"x\"], \"http://a.example\": \"allow\"}",
       "{\"http://127.0.0.1:47380\":{\"camera\":\"yes\",\"microphone\":\"deny\",\"midi\":{"
       "\"sysex\":true},\"teleport\":\"allow\"},\"http://a.example\":\"allow\",\"notes\":[\"x\"],"
       "\"version\":2}",
       false},
      {"{\"data:x\": {\"camera\": \"allow\"}, \"HTTP://127.0.0.1:47380/\": {\"camera\": "
       "\"allow\"}}",
       "{\"data:x\":{\"camera\":\"allow\"},\"http://127.0.0.1:47380\":{\"camera\":\"allow\"}}",
       false},
  };
  for (const auto& c : cases) {
    const auto parsed = PermissionDecisions::parse(c.text);
    EXPECT_EQ(nlohmann_compact(parsed.serialize()), c.kept) << c.text;
    EXPECT_EQ(parsed.damaged(), c.damaged) << c.text;
  }
}

TEST(PermissionDecisions, AnAnswerReplacesALaterVersionsValueAndKeepsTheRest) {
  auto d = PermissionDecisions::parse(
      "{\"http://127.0.0.1:47380\": {\"camera\": \"ask-every-time\", \"midi\": \"allow\"},"
      " \"future\": {\"x\": 1}}");
  const std::vector<P> camera{P::kCamera};
  EXPECT_EQ(d.lookup(kOwn, camera), PermissionAnswer::kAsk);
  d.record(kOwn, camera, false);
  EXPECT_EQ(d.serialize(),
            "{\n"
            "  \"http://127.0.0.1:47380\": {\n"
            "    \"camera\": \"deny\",\n"
            "    \"midi\": \"allow\"\n"
            "  },\n"
            "  \"future\": {\n"
            "    \"x\": 1\n"
            "  }\n"
            "}\n");
  // Forgetting the last known answer leaves what was not understood.
  EXPECT_TRUE(d.forget(kOwn, P::kCamera));
  EXPECT_EQ(nlohmann_compact(d.serialize()),
            "{\"future\":{\"x\":1},\"http://127.0.0.1:47380\":{\"midi\":\"allow\"}}");
  EXPECT_EQ(PermissionDecisions().serialize(), "{}\n");
}

TEST(PermissionDecisions, ManyEntriesRoundTrip) {
  PermissionDecisions d;
  const std::vector<P> notifications{P::kNotifications};
  for (int i = 0; i < 2000; ++i) {
    d.record("https://site" + std::to_string(i) + ".example", notifications, i % 2 == 0);
  }
  const std::string text = d.serialize();
  EXPECT_EQ(nlohmann::json::parse(text).size(), 2000u);
  EXPECT_EQ(PermissionDecisions::parse(text).serialize(), text);
}

}  // namespace
}  // namespace shell
