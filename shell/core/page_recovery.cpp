#include "shell/core/page_recovery.hpp"

#include <algorithm>
#include <utility>

namespace shell {

std::chrono::seconds retry_delay(unsigned failures) {
  constexpr std::chrono::seconds kFirst{3};
  constexpr std::chrono::seconds kLongest{60};
  auto delay = kFirst;
  for (unsigned n = 1; n < failures && delay < kLongest; ++n) delay *= 2;
  return std::min(delay, kLongest);
}

PageRecovery::PageRecovery(Clock clock) : clock_(std::move(clock)) {}

std::chrono::seconds PageRecovery::load_failed() {
  showing_ = Showing::kLoadError;
  return retry_delay(++failures_);
}

void PageRecovery::page_shown() {
  showing_ = Showing::kPage;
  failures_ = 0;
}

PageRecovery::AfterCrash PageRecovery::web_process_gone() {
  const auto now = clock_();
  const bool again_soon = crashed_before_ && now - last_crash_ < kCrashWindow;
  crashed_before_ = true;
  last_crash_ = now;
  if (again_soon) {
    showing_ = Showing::kCrashError;
    return AfterCrash::kShowErrorPage;
  }
  return AfterCrash::kReload;
}

}  // namespace shell
