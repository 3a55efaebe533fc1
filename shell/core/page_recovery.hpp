// When a window's page cannot be shown: how long to wait before each retry of a failed
// load, and what to do when the page's web process dies. The backend reports what
// happened and shows the error page or arms a timer as answered.
#pragma once

#include <chrono>
#include <functional>

namespace shell {

// The wait before the retry that follows the n-th failure in a row (n from 1): a few
// seconds at first, doubling, never more than a minute.
std::chrono::seconds retry_delay(unsigned failures);

class PageRecovery {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // A second death within this time of the first is not reloaded again.
  static constexpr std::chrono::seconds kCrashWindow{30};

  explicit PageRecovery(Clock clock = &std::chrono::steady_clock::now);

  // A main-frame load failed before anything of it was shown: the error page goes up
  // and the load is retried after the answer.
  std::chrono::seconds load_failed();

  // A document other than the error page has been committed.
  void page_shown();

  // Whether the error page of a failed load is up, so that the network coming back
  // should retry at once.
  bool waiting_for_network() const { return showing_ == Showing::kLoadError; }

  enum class AfterCrash { kReload, kShowErrorPage };
  AfterCrash web_process_gone();

 private:
  enum class Showing { kPage, kLoadError, kCrashError };

  Clock clock_;
  Showing showing_ = Showing::kPage;
  unsigned failures_ = 0;
  bool crashed_before_ = false;
  std::chrono::steady_clock::time_point last_crash_{};
};

}  // namespace shell
