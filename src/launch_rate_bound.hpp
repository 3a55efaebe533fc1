// How often the navigation policy may start the default browser for the window's own
// pages without the user. A page decides how many navigations it makes (frames,
// redirects, script loops), so without a bound one page could start the browser any
// number of times. What the user's gestures launch is bounded by the window
// (shell::GestureLaunches), not here.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brivane {

class LaunchRateBound {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Limits {
    // The same URL asked for again before this much quiet has passed is not opened
    // again; every further ask restarts the quiet.
    std::chrono::milliseconds same_url_quiet{5000};
    // At most this many launches within any span of `burst_span`.
    std::size_t burst = 3;
    std::chrono::milliseconds burst_span{10000};
  };

  LaunchRateBound();
  LaunchRateBound(Clock clock, Limits limits);

  // Whether a launch of `url` a page asked for without the user may go ahead now; a
  // true answer counts as a launch.
  bool admit(std::string_view url);

 private:
  struct Launch {
    std::string url;
    std::chrono::steady_clock::time_point at;
    std::chrono::steady_clock::time_point last_asked;
  };

  Clock clock_;
  Limits limits_;
  std::vector<Launch> launches_;  // oldest first
};

}  // namespace brivane
