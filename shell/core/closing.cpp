#include "shell/core/closing.hpp"

#include "shell/core/translate.hpp"

namespace shell {

ClosingStep CloseNegotiation::close_requested(bool downloads_running) {
  // A second request while the page decides, or while a question is up, adds nothing.
  if (closing_ || asking_ || downloads_question_up_) return ClosingStep::kNothing;
  if (downloads_running && !cancel_downloads_ && !question_up_) {
    downloads_question_up_ = true;
    return ClosingStep::kAskDownloads;
  }
  return ask_page();
}

ClosingStep CloseNegotiation::end_requested() {
  if (closing_) return ClosingStep::kNothing;
  ending_ = true;
  cancel_downloads_ = true;
  downloads_question_up_ = false;
  if (question_up_) {
    // The page's question is up (for a close or a navigation of its own): the answer is
    // awaited within the bound, and then the window goes.
    close_waiting_ = false;
    asking_ = true;
    return ClosingStep::kArmBound;
  }
  if (asking_) return ClosingStep::kNothing;  // the page is being asked, within the bound
  asking_ = true;
  return ClosingStep::kAskPage;
}

ClosingStep CloseNegotiation::downloads_answered(bool cancel) {
  if (!downloads_question_up_) return ClosingStep::kNothing;
  downloads_question_up_ = false;
  // Keeping them keeps the window: nothing closes it later, the user closes it again
  // when they want (and is asked again while downloads still run).
  if (!cancel) return ClosingStep::kNothing;
  cancel_downloads_ = true;
  return ask_page();
}

ClosingStep CloseNegotiation::ask_page() {
  if (closing_ || asking_) return ClosingStep::kNothing;
  if (question_up_) {
    // The page asks about leaving for a navigation of its own. Asking it to close now
    // would start the bound behind the user's back; the answer decides instead.
    close_waiting_ = true;
    return ClosingStep::kNothing;
  }
  asking_ = true;
  return ClosingStep::kAskPage;
}

ClosingStep CloseNegotiation::question_arrived() {
  // One question at a time; a further one is left to the web view's own handling.
  if (question_up_) return ClosingStep::kNothing;
  question_up_ = true;
  return ending_ ? ClosingStep::kShowQuestionWithinBound : ClosingStep::kShowQuestion;
}

ClosingStep CloseNegotiation::question_answered(bool leave) {
  if (!question_up_) return ClosingStep::kNothing;
  question_up_ = false;
  if (asking_) {
    if (leave) return ClosingStep::kArmBound;
    asking_ = false;  // the next close asks again, about the downloads too
    cancel_downloads_ = false;
    ending_ = false;  // someone is there, and chose to stay
    return ClosingStep::kNothing;
  }
  if (close_waiting_) {
    close_waiting_ = false;
    if (!leave) return ClosingStep::kNothing;
    asking_ = true;
    return ClosingStep::kAskPage;
  }
  return ClosingStep::kNothing;
}

ClosingStep CloseNegotiation::page_closed() {
  // A page's own window.close() is not a request of the user's: the window stays.
  if (closing_ || !asking_) return ClosingStep::kNothing;
  closing_ = true;
  return ClosingStep::kCloseWithGrace;
}

ClosingStep CloseNegotiation::bound_expired() {
  // The bound runs only for a page that has been asked, and never while the user decides,
  // unless the session asks the application to end.
  if (closing_ || !asking_ || (question_up_ && !ending_)) return ClosingStep::kNothing;
  question_up_ = false;
  closing_ = true;
  return ClosingStep::kTerminateAndClose;
}

std::optional<std::string> logout_hold_reason(bool downloads_running, bool page_asks) {
  if (downloads_running) return std::string(downloads_question().title);
  if (page_asks) return std::string(tr("A page asks whether you want to leave it"));
  return std::nullopt;
}

LeaveQuestion leave_question() {
  return {
      tr("Are you sure you want to leave this page?"),
      tr("Changes you made may not be saved."),
      tr("_Stay"),
      tr("_Leave"),
  };
}

DownloadsQuestion downloads_question() {
  return {
      tr("A download is in progress"),
      tr("Quitting now stops it and removes what has been downloaded so far."),
      tr("_Keep Downloading"),
      tr("_Cancel Download and Quit"),
  };
}

QuitStep quit_step(std::size_t open_windows) {
  return open_windows == 0 ? QuitStep::kEndNow : QuitStep::kCloseEachWindow;
}

}  // namespace shell
