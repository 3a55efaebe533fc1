// A page's own print() (its script's, or one of its frames'): whether a print dialog
// comes up. The page's script needs no click to call it, so without one from the user
// only the web application's own page may print, a few times a minute; and whoever
// asks, one dialog at a time. The backend reports the user's input and the dialog's
// end, and shows the dialog only when told.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace shell {

class PagePrinting {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A print within this long of the user's last click or key in the window is the
  // user's (a page's Print button calls print() from its click handler).
  static constexpr std::chrono::milliseconds kGestureSpan{1000};
  // Dialogs of prints without the user, within any span of kUnaskedSpan.
  static constexpr std::size_t kUnaskedBurst = 3;
  static constexpr std::chrono::seconds kUnaskedSpan{60};

  PagePrinting();
  explicit PagePrinting(Clock clock);

  // The user clicked or pressed a key in the window.
  void user_input();

  // The page asks to print. `own_page`: the document shown is the web application's
  // own (the engine does not tell which of its frames asks). True: show the dialog.
  bool print_requested(bool own_page);

  // The dialog went: answered, cancelled, or taken down with its window.
  void dialog_closed() { dialog_up_ = false; }
  bool dialog_up() const { return dialog_up_; }

 private:
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> last_input_;
  std::deque<std::chrono::steady_clock::time_point> unasked_;
  bool dialog_up_ = false;
};

}  // namespace shell
