// Closing a window asks its page first (beforeunload, then pagehide and unload), puts the
// page's "leave this page?" question to the user, and closes once the page agrees, or
// after a short bound when the page neither agrees nor asks. The backend reports what
// happened and carries out the step answered.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace shell {

enum class ClosingStep {
  kNothing,
  // Downloads run: put downloads_question() up before anything is asked of the page.
  kAskDownloads,
  // Arm the bound and ask the page whether it may close.
  kAskPage,
  // Stop the bound (the user decides now, however long that takes) and put the page's
  // question up with leave_question()'s texts.
  kShowQuestion,
  // The session asks the application to end: put the page's question up, and leave the
  // bound running, so that nobody there to answer does not keep the application.
  kShowQuestionWithinBound,
  // The user chose to leave: the page's unload handlers run now, within a new bound.
  kArmBound,
  // The page is stuck: end its web process, whose unload will never come, and close
  // with the grace.
  kTerminateAndClose,
  // Stop the bound and close the window; the application outlives it by the unload
  // grace.
  kCloseWithGrace,
};

class CloseNegotiation {
 public:
  // How long a page that neither agrees nor asks may keep its window open.
  static constexpr std::chrono::seconds kBound{5};
  // The page's pagehide and unload handlers run in its process once the view is gone;
  // what they hand the network process (a cookie, a beacon) needs that process a moment
  // longer than the window, so the application stays for this long.
  static constexpr std::chrono::milliseconds kUnloadGrace{500};

  // The user asked for the window to close: its title bar, Close Window, Quit; with
  // downloads running the user is asked about them first.
  ClosingStep close_requested(bool downloads_running = false);
  // The session asks the application to end (SIGTERM or SIGINT, as at logout): Quit's
  // path, but the downloads are ended without a question, and the page's question, when
  // it asks one, waits for an answer only within the bound. Takes down a downloads
  // question that is up (kAskPage) and bounds a page's question that is up (kArmBound).
  ClosingStep end_requested();
  // The user answered the downloads question: cancel them and go on closing, or keep
  // them and the window, which then stays until the user closes it again.
  ClosingStep downloads_answered(bool cancel);
  // The page asks whether it may be left (its beforeunload handler refused).
  ClosingStep question_arrived();
  // The user answered the page's question.
  ClosingStep question_answered(bool leave);
  // The view's close signal: the page agreed, or the page called window.close() itself.
  ClosingStep page_closed();
  ClosingStep bound_expired();

  // Whether the window is going; nothing stops it any more.
  bool closing() const { return closing_; }
  // Whether the user chose to cancel the downloads: they are stopped and removed when
  // the window goes.
  bool cancel_downloads() const { return cancel_downloads_; }

 private:
  ClosingStep ask_page();

  bool downloads_question_up_ = false;
  bool cancel_downloads_ = false;
  bool asking_ = false;         // the page has been asked and has not refused
  bool question_up_ = false;    // the page's question waits for the user
  bool close_waiting_ = false;  // asked for while a question not of ours was up
  bool closing_ = false;
  bool ending_ = false;  // the session asks: nothing waits beyond the bound
};

// What the session is told while the user could lose something by a logout that does
// not ask first (a download running, a page's leave question up): the reason the
// logout is held up for, or nullopt when nothing is at stake.
std::optional<std::string> logout_hold_reason(bool downloads_running, bool page_asks);

// The texts of the page's question, in the user's language. Stay is the default answer;
// both carry a mnemonic.
struct LeaveQuestion {
  const char* title;
  const char* detail;
  const char* stay;
  const char* leave;
};
LeaveQuestion leave_question();

// The downloads question; keeping them is the default answer.
struct DownloadsQuestion {
  const char* title;
  const char* detail;
  const char* keep;
  const char* cancel;
};
DownloadsQuestion downloads_question();

// Quit closes every window as its close button would, so each page is asked and may
// keep its window; the application ends with the last window, or at once when none is
// open.
enum class QuitStep { kEndNow, kCloseEachWindow };
QuitStep quit_step(std::size_t open_windows);

}  // namespace shell
