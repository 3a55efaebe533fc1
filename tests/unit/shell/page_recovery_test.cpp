#include "shell/core/page_recovery.hpp"

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell {
namespace {

using std::chrono::seconds;
using Action = RecoveryStep::Action;

constexpr const char* kAddress = "https://app.example.com/inbox";
constexpr const char* kOther = "https://app.example.com/settings";
// A failed load is given a function to ask about the network, so these fix the answer whatever the
// state of the machine running the test.
const PageRecovery::NetworkAvailable kOnline = [] { return true; };
const PageRecovery::NetworkAvailable kOffline = [] { return false; };

// The wait starts at 3 s, doubles with each failure and stops at 60 s: the fifth is 48 s, and the
// sixth would be 96 s. The largest unsigned value is in the table because plain doubling or
// shifting by that count would overflow.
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

// A clock that stands still until a test sets it. The function it hands out keeps a pointer to
// this object, so it has to outlive the PageRecovery using it; the tests declare it first for that
// reason.
class FakeClock {
 public:
  PageRecovery::Clock clock() {
    return [this] { return std::chrono::steady_clock::time_point(now_); };
  }
  // Sets the absolute time rather than adding to it.
  void at(seconds when) { now_ = when; }

 private:
  seconds now_{1000};
};

// A load of the address that fails as with the server down, and the error page it
// gets, shown: the wait before its retry.
std::optional<seconds> fail_and_show(PageRecovery& recovery) {
  recovery.load_started(kAddress);
  const auto step = recovery.load_failed(kAddress, LoadError::kRefused, "", kOnline);
  // The failed load still reports its end. This must not drop the error page that was just asked
  // for, whose load begins on the next line.
  recovery.load_finished();
  recovery.load_started(kAddress);
  // This is the error page's commit, not the site's. If it counted as a success, the wait would go
  // back to 3 s on the next call.
  recovery.load_committed();
  recovery.load_finished();
  return step.retry_after;
}

// Three failures in a row wait 3, 6 and 12 s although an error page is shown after each. The real
// page then commits, which ends the waiting and brings the next failure back to 3 s.
TEST(PageRecovery, FailedLoadsWaitLongerEachTimeUntilAPageIsShown) {
  PageRecovery recovery("Brivane");
  EXPECT_FALSE(recovery.waiting_for_network());
  EXPECT_EQ(fail_and_show(recovery), seconds(3));
  EXPECT_TRUE(recovery.waiting_for_network());
  EXPECT_EQ(fail_and_show(recovery), seconds(6));
  EXPECT_EQ(fail_and_show(recovery), seconds(12));
  // No error page is outstanding now, as the last helper call has already shown its own, so this
  // commit belongs to the real page.
  recovery.load_started(kAddress);
  EXPECT_TRUE(recovery.load_committed().stop_retry);
  EXPECT_FALSE(recovery.waiting_for_network());
  EXPECT_EQ(fail_and_show(recovery), seconds(3));
}

TEST(PageRecovery, ReloadsOnceAndShowsTheErrorPageWhenTheProcessDiesAgainSoon) {
  using After = RecoveryStep::Action;
  struct Death {
    // Counted from the start of the case, not from the death before: 300 and 900 are 600 s apart.
    seconds at;
    After expected;
  };
  struct Case {
    const char* what;
    std::vector<Death> deaths;
  };
  // A death less than 30 s after the previous one counts as soon: 29 s gives the error page, 30 s
  // a reload. In the last case the deaths at 10 and 20 s are each 10 s after the one before, and
  // the death at 60 s comes 40 s after, so it reloads again.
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
    PageRecovery recovery("Brivane", clock.clock());
    for (const auto& death : c.deaths) {
      // Offset by the same 1000 s at which FakeClock starts, so the first death happens at the
      // clock's initial time.
      clock.at(seconds(1000) + death.at);
      EXPECT_EQ(recovery.web_process_gone(kAddress).action, death.expected)
          << c.what << " at " << death.at.count();
    }
  }
}

TEST(PageRecovery, TellsWhyThePageWasLoadedAgain) {
  struct Case {
    ProcessEnd end;
    const char* says;
  };
  const Case cases[] = {
      {ProcessEnd::kCrashed, "The page stopped working and was loaded again."},
      {ProcessEnd::kOverMemoryBound, "The page used too much memory and was loaded again."},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    PageRecovery recovery("Brivane", clock.clock());
    const auto step = recovery.web_process_gone(kAddress, c.end);
    ASSERT_EQ(step.action, Action::kReload) << c.says;
    ASSERT_NE(step.notice, nullptr) << c.says;
    EXPECT_EQ(std::string(step.notice).rfind(c.says, 0), 0u) << step.notice;
    EXPECT_NE(std::string(step.notice).find("not saved is lost"), std::string::npos) << step.notice;
    // Dying again soon gets the error page, which says it itself: no notice.
    clock.at(seconds(1005));
    const auto again = recovery.web_process_gone(kAddress, c.end);
    EXPECT_EQ(again.action, Action::kShowErrorPage) << c.says;
    EXPECT_EQ(again.notice, nullptr) << c.says;
  }
}

TEST(PageRecovery, TheCrashErrorPageDoesNotWaitForTheNetwork) {
  FakeClock clock;
  PageRecovery recovery("Brivane", clock.clock());
  (void)recovery.web_process_gone(kAddress);
  // One second after the first death, well inside the window that leads to the error page.
  clock.at(seconds(1001));
  ASSERT_EQ(recovery.web_process_gone(kAddress).action, Action::kShowErrorPage);
  // A crash is not mended by the network coming back, unlike the failed loads above, which leave
  // this true.
  EXPECT_FALSE(recovery.waiting_for_network());
}

// Each error is classified twice, with and without a network. Cancelled loads and non-network
// errors give no failure at all. Insecure, refused and timed-out loads keep their name either way,
// while an unresolved name, an unreachable host and the general network error become kOffline when
// there is no network.
TEST(NetworkFailure, NamesWhatARetryMayMendAndNothingElse) {
  struct Case {
    LoadError error;
    std::optional<LoadFailure> online;
    std::optional<LoadFailure> offline;
  };
  const Case cases[] = {
      {LoadError::kCancelled, std::nullopt, std::nullopt},
      {LoadError::kNotNetwork, std::nullopt, std::nullopt},
      {LoadError::kInsecure, LoadFailure::kInsecure, LoadFailure::kInsecure},
      {LoadError::kRefused, LoadFailure::kRefused, LoadFailure::kRefused},
      {LoadError::kTimedOut, LoadFailure::kTimedOut, LoadFailure::kTimedOut},
      {LoadError::kNameNotResolved, LoadFailure::kHostNotFound, LoadFailure::kOffline},
      {LoadError::kUnreachable, LoadFailure::kUnreachable, LoadFailure::kOffline},
      {LoadError::kNetwork, LoadFailure::kOther, LoadFailure::kOffline},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(network_failure(c.error, true), c.online) << static_cast<int>(c.error);
    EXPECT_EQ(network_failure(c.error, false), c.offline) << static_cast<int>(c.error);
  }
}

// What the view reports, one event after another, and the answer each must get.
struct Expect {
  Action action = Action::kNone;
  std::optional<LoadFailure> failure;  // named by the error page shown
  std::optional<seconds> retry;
  bool stop = false;  // a page of its own is shown: the retry timer stops
};
const Expect kNothing{};
// The answer to a real page's commit: nothing to do except stop the retry timer.
const Expect kPageShown{Action::kNone, std::nullopt, std::nullopt, true};
// For failed loads, where the timer is to run on and stop stays false. The crash page is the
// opposite, without a retry and with stop set, so the table writes it out.
Expect error_page(LoadFailure failure, std::optional<seconds> retry) {
  return {Action::kShowErrorPage, failure, retry, false};
}

// One reported event with its expected answer. The error and online fields matter for kFailed
// alone, and the expected answer of kStarted and kFinished is not compared, since those calls give
// no step to check.
struct Event {
  enum class Kind { kStarted, kCommitted, kFinished, kFailed, kProcessGone };
  Kind kind;
  std::string uri;
  LoadError error = LoadError::kRefused;
  Expect expect;
  bool online = true;
};
Event started(std::string uri) { return {Event::Kind::kStarted, std::move(uri), {}, kNothing}; }
Event committed(Expect expect) { return {Event::Kind::kCommitted, "", {}, expect}; }
Event finished() { return {Event::Kind::kFinished, "", {}, kNothing}; }
Event failed(std::string uri, LoadError error, Expect expect, bool online = true) {
  return {Event::Kind::kFailed, std::move(uri), error, expect, online};
}
Event gone(std::string uri, Expect expect) {
  return {Event::Kind::kProcessGone, std::move(uri), {}, expect};
}

// The load that fails with the server down, and its error page asked for.
std::vector<Event> down(seconds retry) {
  return {started(kAddress),
          failed(kAddress, LoadError::kRefused, error_page(LoadFailure::kRefused, retry)),
          finished()};
}
// The error page's own load, shown.
std::vector<Event> error_page_shown() {
  return {started(kAddress), committed(kNothing), finished()};
}

// Joins event lists so that they play from left to right. The first list is taken by value and
// extended, leaving the operands alone. A bare brace list cannot be an operand of +, which is why
// the tables spell out std::vector{...}.
std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Plays whole sequences, mostly around one question: does a commit belong to the error page or to
// the real page? Asking for an error page makes the next commit count as its own, unless that load
// is cancelled, fails, ends without a document, gives way to another address or goes with the
// process.
TEST(PageRecovery, AnswersEachLoadEvent) {
  struct Case {
    const char* what;
    std::vector<Event> events;
  };
  // The waits show which failures are counted. When the error page's own load fails, the next real
  // failure waits 6 s and not 12, so that failure added nothing. In the second case the waits are
  // 3 and 6 s across a shown error page, then 3 s again after a real commit.
  const Case cases[] = {
      {"a page that loads", {started(kAddress), committed(kPageShown), finished()}},
      {"the error page's commit is not the page: the retries go on and wait longer",
       down(seconds(3)) + error_page_shown() + down(seconds(6)) + error_page_shown() +
           std::vector{started(kAddress), committed(kPageShown)} + down(seconds(3))},
      {"a document shown in part stays",
       {started(kAddress), committed(kPageShown), failed(kAddress, LoadError::kRefused, kNothing)}},
      {"only http(s) addresses get the error page",
       {started("brivane://app/main"), failed("brivane://app/main", LoadError::kRefused, kNothing),
        started("file:///tmp/x"), failed("file:///tmp/x", LoadError::kRefused, kNothing),
        started("http://app.example.com/"),
        failed("http://app.example.com/", LoadError::kTimedOut,
               error_page(LoadFailure::kTimedOut, seconds(3)))}},
      {"cancelled loads and content that cannot be shown get none",
       {started(kAddress), failed(kAddress, LoadError::kCancelled, kNothing), finished(),
        started(kAddress), failed(kAddress, LoadError::kNotNetwork, kNothing)}},
      {"without a network the page says so",
       std::vector{started(kAddress),
                   failed(kAddress, LoadError::kNameNotResolved,
                          error_page(LoadFailure::kOffline, seconds(3)), false),
                   finished()} +
           error_page_shown() +
           std::vector{started(kAddress),
                       failed(kAddress, LoadError::kNameNotResolved,
                              error_page(LoadFailure::kHostNotFound, seconds(6)))}},
      // An error page that never commits leaves the next real commit a page.
      {"the user goes elsewhere before the error page begins",
       down(seconds(3)) + std::vector{started(kOther), committed(kPageShown)}},
      {"the error page's load is cancelled once begun",
       down(seconds(3)) + std::vector{started(kAddress),
                                      failed(kAddress, LoadError::kCancelled, kNothing), finished(),
                                      started(kOther), committed(kPageShown)}},
      {"the error page's load is cancelled before it begins",
       down(seconds(3)) + std::vector{failed(kAddress, LoadError::kCancelled, kNothing),
                                      started(kAddress), committed(kPageShown)}},
      {"the error page's load ends without its document",
       down(seconds(3)) +
           std::vector{started(kAddress), finished(), started(kAddress), committed(kPageShown)}},
      {"the error page's own load failing gets no error page for it",
       down(seconds(3)) + std::vector{started(kAddress),
                                      failed(kAddress, LoadError::kRefused, kNothing), finished(),
                                      started(kAddress),
                                      failed(kAddress, LoadError::kRefused,
                                             error_page(LoadFailure::kRefused, seconds(6)))}},
      {"a death reloads; the reload's document is the page",
       {started(kAddress), committed(kPageShown), gone(kAddress, {Action::kReload, {}, {}, true}),
        started(kAddress), committed(kPageShown)}},
      {"an error page asked for goes with the process",
       down(seconds(3)) + std::vector{gone(kAddress, {Action::kReload, {}, {}, true}),
                                      started(kAddress), committed(kPageShown)}},
      {"a second death shows the crash page, which is not the page either",
       {started(kAddress), committed(kPageShown), gone(kAddress, {Action::kReload, {}, {}, true}),
        started(kAddress), committed(kPageShown),
        gone(kAddress, {Action::kShowErrorPage, LoadFailure::kCrashed, std::nullopt, true}),
        started(kAddress), committed(kNothing), finished()}},
      {"a second death of a page not of the web shows nothing",
       {gone("brivane://app/main", {Action::kReload, {}, {}, true}),
        gone("brivane://app/main", {Action::kNone, {}, {}, true})}},
  };
  for (const auto& c : cases) {
    // No clock is given here. The events of a case follow one another without a pause, so a second
    // death falls inside the 30 s window.
    PageRecovery recovery("Brivane");
    int n = 0;
    for (const auto& event : c.events) {
      // Counts from 1, and before the switch, so that events skipped by continue are numbered too.
      ++n;
      RecoveryStep step;
      switch (event.kind) {
        case Event::Kind::kStarted:
          recovery.load_started(event.uri);
          // Goes on to the next event rather than leaving the switch, as there is no step to
          // compare.
          continue;
        case Event::Kind::kFinished:
          recovery.load_finished();
          continue;
        case Event::Kind::kCommitted:
          step = recovery.load_committed();
          break;
        case Event::Kind::kFailed:
          // The text is the failure's detail, which has to turn up unchanged on the error page
          // checked below.
          step = recovery.load_failed(event.uri, event.error, "no answer",
                                      event.online ? kOnline : kOffline);
          break;
        case Event::Kind::kProcessGone:
          step = recovery.web_process_gone(event.uri);
          break;
      }
      const std::string where = std::string(c.what) + ", event " + std::to_string(n);
      EXPECT_EQ(step.action, event.expect.action) << where;
      EXPECT_EQ(step.retry_after, event.expect.retry) << where;
      EXPECT_EQ(step.stop_retry, event.expect.stop) << where;
      // The page fields are compared only when an error page is asked for; other answers have no
      // page to describe.
      if (step.action != Action::kShowErrorPage) continue;
      EXPECT_EQ(step.page.failure, event.expect.failure) << where;
      EXPECT_EQ(step.page.product, "Brivane") << where;
      EXPECT_EQ(step.page.address, event.uri) << where;
      // One fixed host is enough, because each address in the table that gets an error page is on
      // app.example.com.
      EXPECT_EQ(step.page.host, "app.example.com") << where;
      // A crash has no message from a load, so its detail stays empty.
      EXPECT_EQ(step.page.detail, event.expect.failure == LoadFailure::kCrashed ? "" : "no answer")
          << where;
    }
  }
}

}  // namespace
}  // namespace shell
