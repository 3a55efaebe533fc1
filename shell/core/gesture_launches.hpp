// What the user's gestures may start outside the window: the default browser, the
// mail or the phone program. A gesture is one press of a mouse button or of a key in
// the window; whatever the pages do with it, in any frame (a click handler that
// follows eight links and adds mail frames), it starts one program at most.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class GestureLaunches {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The same address launched again within this span is not launched again: a
  // double click, or a key held down, opens it once.
  static constexpr std::chrono::milliseconds kRepeat{1000};

  GestureLaunches();
  GestureLaunches(Clock clock, std::chrono::milliseconds repeat);

  // The user pressed a mouse button or a key in the window (not a key's repeat): a
  // new gesture.
  void user_input() { ++gesture_; }
  // Whether a launch of `uri` that the engine says a gesture of the user's asked for
  // may go ahead now. A true answer spends the gesture's launch: every later request
  // of the same gesture is refused, as is the same address again within the repeat
  // span.
  bool take(std::string_view uri);

 private:
  struct Launch {
    std::string uri;
    std::chrono::steady_clock::time_point at;
  };

  Clock clock_;
  std::chrono::milliseconds repeat_;
  std::uint64_t gesture_ = 1;  // the one before any input seen
  std::uint64_t spent_ = 0;    // the last gesture that launched
  std::vector<Launch> recent_;
};

}  // namespace shell
