#include "src/launch_rate_bound.hpp"

#include <algorithm>

namespace brivane {

LaunchRateBound::LaunchRateBound()
    : LaunchRateBound([] { return std::chrono::steady_clock::now(); }, Limits{}) {}

LaunchRateBound::LaunchRateBound(Clock clock, Limits limits)
    : clock_(std::move(clock)), limits_(limits) {}

bool LaunchRateBound::admit(std::string_view url) {
  const auto now = clock_();
  // A launch is forgotten once it counts for neither rule.
  std::erase_if(launches_, [&](const Launch& l) {
    return now - l.at >= limits_.burst_span && now - l.last_asked >= limits_.same_url_quiet;
  });
  for (auto& launch : launches_) {
    if (launch.url == url && now - launch.last_asked < limits_.same_url_quiet) {
      // Only `last_asked` moves, not `at`. With the defaults, a URL launched at 0 s and asked for
      // at 4 s and 8 s is refused both times, and still at 12 s.
      launch.last_asked = now;
      return false;
    }
  }
  const auto in_span = std::count_if(launches_.begin(), launches_.end(), [&](const Launch& l) {
    return now - l.at < limits_.burst_span;
  });
  if (static_cast<std::size_t>(in_span) >= limits_.burst) return false;
  launches_.push_back(Launch{std::string(url), now, now});
  return true;
}

}  // namespace brivane
