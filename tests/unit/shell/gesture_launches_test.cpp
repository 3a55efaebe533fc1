/*
 * Checks which launch requests GestureLaunches grants, by replaying timed steps of input and
 * requests against a clock the test moves by hand. A granted launch uses up the gesture until the
 * next user_input, and the address just launched is refused for a while even after new input.
 * Steps build on each other within a case, but each case starts with a fresh object.
 */
#include "shell/core/gesture_launches.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace shell {
namespace {

using std::chrono::milliseconds;

TEST(GestureLaunches, EachGestureLaunchesOnceAndTheSameAddressNotAgainAtOnce) {
  struct Step {
    long at_ms;
    bool input;       // the user presses a button or a key first
    // Null means the step is input alone; its taken value is then not checked.
    const char* uri;  // then a launch is asked for
    bool taken;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"one click asking for many launches gets the first",
       {{0, true, "https://a/1", true},
        {1, false, "https://a/2", false},
        {2, false, "mailto:x@y", false},
        {3, false, "tel:1", false},
        {900, false, "https://a/3", false}}},
      {"a request the gesture's launch went to is refused again too",
       {{0, true, "https://a/1", true}, {1, false, "https://a/1", false}}},
      {"each click gets its own launch",
       {{0, true, "https://a/1", true},
        {1, true, "mailto:x@y", true},
        {2, true, "tel:1", true},
        {3, true, "https://a/2", true}}},
      {"a double click opens once, a click a second later again",
       {{0, true, "https://a/1", true},
        {300, true, "https://a/1", false},
        {1300, true, "https://a/1", true}}},
      {"a refused repeat leaves the gesture's launch to another address",
       {{0, true, "https://a/1", true},
        {300, true, "https://a/1", false},
        {301, false, "https://a/2", true},
        {302, false, "https://a/3", false}}},
      {"before any input seen, the engine's gesture still launches once",
       {{0, false, "https://a/1", true}, {1, false, "https://a/2", false}}},
      {"presses that launch nothing keep nothing back",
       {{0, true, "https://a/1", true}, {500, true, nullptr, false}, {600, true, "https://a/2", true}}},
  };
  for (const auto& c : cases) {
    std::chrono::steady_clock::time_point now{};
    const auto start = now;
    // The clock reads now by reference, so assigning it below moves time without sleeping. With
    // 1000 ms, a repeat at 300 is refused and one at 1300 is granted.
    GestureLaunches launches([&now] { return now; }, milliseconds(1000));
    int step = 0;
    for (const auto& s : c.steps) {
      ++step;
      // Times count from the start of the case, not from the previous step.
      now = start + milliseconds(s.at_ms);
      if (s.input) launches.user_input();
      if (s.uri != nullptr) {
        EXPECT_EQ(launches.take(s.uri), s.taken) << c.what << ", step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace shell
