#include "shell/core/page_recovery.hpp"

#include <chrono>
#include <limits>

#include <gtest/gtest.h>

namespace shell {
namespace {

using std::chrono::seconds;

TEST(RetryDelay, GrowsFromAFewSecondsToAMinute) {
  struct Case {
    unsigned failures;
    seconds delay;
  };
  const Case cases[] = {
      {1, seconds(3)},  {2, seconds(6)},   {3, seconds(12)},
      {4, seconds(24)}, {5, seconds(48)},  {6, seconds(60)},
      {7, seconds(60)}, {40, seconds(60)}, {std::numeric_limits<unsigned>::max(), seconds(60)},
  };
  for (const auto& c : cases) EXPECT_EQ(retry_delay(c.failures), c.delay) << c.failures;
}

class FakeClock {
 public:
  PageRecovery::Clock clock() {
    return [this] { return std::chrono::steady_clock::time_point(now_); };
  }
  void at(seconds when) { now_ = when; }

 private:
  seconds now_{1000};
};

TEST(PageRecovery, FailedLoadsWaitLongerEachTimeUntilAPageIsShown) {
  PageRecovery recovery;
  EXPECT_FALSE(recovery.waiting_for_network());
  EXPECT_EQ(recovery.load_failed(), seconds(3));
  EXPECT_TRUE(recovery.waiting_for_network());
  EXPECT_EQ(recovery.load_failed(), seconds(6));
  EXPECT_EQ(recovery.load_failed(), seconds(12));
  recovery.page_shown();
  EXPECT_FALSE(recovery.waiting_for_network());
  EXPECT_EQ(recovery.load_failed(), seconds(3));
}

TEST(PageRecovery, ReloadsOnceAndShowsTheErrorPageWhenTheProcessDiesAgainSoon) {
  using After = PageRecovery::AfterCrash;
  struct Death {
    seconds at;
    After expected;
  };
  struct Case {
    const char* what;
    std::vector<Death> deaths;
  };
  const Case cases[] = {
      {"one death", {{seconds(0), After::kReload}}},
      {"again soon", {{seconds(0), After::kReload}, {seconds(5), After::kShowErrorPage}}},
      {"again just inside", {{seconds(0), After::kReload}, {seconds(29), After::kShowErrorPage}}},
      {"again just after", {{seconds(0), After::kReload}, {seconds(30), After::kReload}}},
      {"long apart",
       {{seconds(0), After::kReload},
        {seconds(300), After::kReload},
        {seconds(900), After::kReload}}},
      // The window runs from the latest death: after the error page, a quick Reload
      // that dies again shows it again rather than looping.
      {"keeps dying",
       {{seconds(0), After::kReload},
        {seconds(10), After::kShowErrorPage},
        {seconds(20), After::kShowErrorPage},
        {seconds(60), After::kReload}}},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    PageRecovery recovery(clock.clock());
    for (const auto& death : c.deaths) {
      clock.at(seconds(1000) + death.at);
      EXPECT_EQ(recovery.web_process_gone(), death.expected)
          << c.what << " at " << death.at.count();
    }
  }
}

TEST(PageRecovery, TheCrashErrorPageDoesNotWaitForTheNetwork) {
  FakeClock clock;
  PageRecovery recovery(clock.clock());
  recovery.web_process_gone();
  clock.at(seconds(1001));
  ASSERT_EQ(recovery.web_process_gone(), PageRecovery::AfterCrash::kShowErrorPage);
  EXPECT_FALSE(recovery.waiting_for_network());
}

}  // namespace
}  // namespace shell
