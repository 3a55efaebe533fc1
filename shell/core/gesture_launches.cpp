/*
 * Grants each gesture one launch by comparing two counters, and refuses an address still in the
 * list of recent launches.
 */
#include "shell/core/gesture_launches.hpp"

#include <algorithm>
#include <utility>

namespace shell {

GestureLaunches::GestureLaunches()
    : GestureLaunches([] { return std::chrono::steady_clock::now(); }, kRepeat) {}

GestureLaunches::GestureLaunches(Clock clock, std::chrono::milliseconds repeat)
    : clock_(std::move(clock)), repeat_(repeat) {}

bool GestureLaunches::take(std::string_view uri) {
  if (spent_ == gesture_) return false;
  const auto now = clock_();
  std::erase_if(recent_, [&](const Launch& l) { return now - l.at >= repeat_; });
  if (std::any_of(recent_.begin(), recent_.end(), [&](const Launch& l) { return l.uri == uri; })) {
    // The gesture stays unspent here, so it can still launch a different address.
    return false;
  }
  recent_.push_back(Launch{std::string(uri), now});
  spent_ = gesture_;
  return true;
}

}  // namespace shell
