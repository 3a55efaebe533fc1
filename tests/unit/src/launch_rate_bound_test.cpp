/*
 * Checks the two rules that hold back launches: a quiet time for a repeated URL and a largest
 * number of launches within a sliding span. The clock is a local variable handed in as a function,
 * so the tests move time by assignment and never sleep. Asks in a case share one bound, because
 * each answer depends on those before it.
 */
#include "src/launch_rate_bound.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace brivane {
namespace {

using std::chrono::milliseconds;

struct Ask {
  // Counted from the start of the case, not from the previous ask.
  long at_ms;
  const char* url;
  bool admitted;
};

struct BoundCase {
  const char* what;
  std::vector<Ask> asks;
};

// Limits small enough to read: the same URL needs 1 s of quiet, at most 2
// launches in any 4 s.
const LaunchRateBound::Limits kLimits{milliseconds(1000), 2, milliseconds(4000)};

TEST(LaunchRateBound, AdmitsTheSameUrlOnceAndABurstOnlyUpToItsSize) {
  // A refused repeat restarts the quiet: "a" asked at 900, 1800 and 2700 stays refused, and 3800
  // passes because 1100 ms have gone by since the last ask. A launch leaves the span exactly 4000
  // ms after it was made: with launches at 0 and 3000, an ask at 3999 still finds two, at 4000
  // just one.
  const BoundCase cases[] = {
      {"the same URL at once is opened once", {{0, "a", true}, {0, "a", false}, {5, "a", false}}},
      {"the same URL after a quiet second again",
       {{0, "a", true}, {999, "a", false}, {2000, "a", true}}},
      {"asking again restarts the quiet",
       {{0, "a", true},
        {900, "a", false},
        {1800, "a", false},
        {2700, "a", false},
        {3800, "a", true}}},
      {"a burst of distinct URLs stops at the burst size",
       {{0, "a", true}, {1, "b", true}, {2, "c", false}, {3, "d", false}}},
      {"a refused ask uses up nothing",
       {{0, "a", true}, {0, "b", true}, {10, "c", false}, {4000, "c", true}, {4001, "d", true}}},
      {"the span slides from each launch",
       {{0, "a", true},
        {3000, "b", true},
        {3999, "c", false},
        {4000, "c", true},
        {6999, "d", false},
        {7000, "d", true}}},
      {"a URL seen again after its quiet still counts toward the burst",
       {{0, "a", true}, {1500, "a", true}, {2000, "b", false}}},
      {"the same URL refused by the burst is held back by neither rule afterwards",
       {{0, "a", true}, {0, "b", true}, {3900, "c", false}, {4000, "c", true}}},
  };
  for (const auto& c : cases) {
    std::chrono::steady_clock::time_point now{};
    // The clock captures now by reference, so the assignments in the loop below reach the bound.
    LaunchRateBound bound([&now] { return now; }, kLimits);
    const auto start = now;
    std::vector<bool> got, wanted;
    for (const auto& ask : c.asks) {
      now = start + milliseconds(ask.at_ms);
      got.push_back(bound.admit(ask.url));
      wanted.push_back(ask.admitted);
    }
    EXPECT_EQ(got, wanted) << c.what;
  }
}

TEST(LaunchRateBound, TheDefaultsOpenASignInPageAgainAfterAFewSeconds) {
  std::chrono::steady_clock::time_point now{};
  LaunchRateBound bound([&now] { return now; }, LaunchRateBound::Limits{});
  EXPECT_TRUE(bound.admit("https://accounts.google.com/"));
  now += std::chrono::seconds(1);
  EXPECT_FALSE(bound.admit("https://accounts.google.com/"));
  // The refused ask a second in restarted the quiet, so these 6 seconds are what must be enough,
  // not the 7 since the launch.
  now += std::chrono::seconds(6);
  EXPECT_TRUE(bound.admit("https://accounts.google.com/"));
}

}  // namespace
}  // namespace brivane
