#include "shell/core/page_printing.hpp"

#include <utility>

namespace shell {

PagePrinting::PagePrinting() : PagePrinting([] { return std::chrono::steady_clock::now(); }) {}

PagePrinting::PagePrinting(Clock clock) : clock_(std::move(clock)) {}

void PagePrinting::user_input() { last_input_ = clock_(); }

bool PagePrinting::print_requested(bool own_page) {
  // A loop of print() calls meets the one dialog already up, and is refused at once.
  if (dialog_up_) return false;
  const auto now = clock_();
  const bool gesture = last_input_ && now - *last_input_ <= kGestureSpan;
  if (!gesture) {
    if (!own_page) return false;
    while (!unasked_.empty() && now - unasked_.front() >= kUnaskedSpan) unasked_.pop_front();
    if (unasked_.size() >= kUnaskedBurst) return false;
    unasked_.push_back(now);
  } else {
    // One click is one print: a loop started by it does not get a dialog per answer.
    last_input_.reset();
  }
  dialog_up_ = true;
  return true;
}

}  // namespace shell
