// When a window's page cannot be shown: which failed loads get the application's
// error page, how long to wait before each retry, and what to do when the page's web
// process dies. The backend reports its view's main-frame loads and carries out the
// answers: it shows the error page, arms or stops its retry timer, reloads.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/error_page.hpp"

namespace shell {

// The wait before the retry that follows the n-th failure in a row (n from 1): a few
// seconds at first, doubling, never more than a minute.
std::chrono::seconds retry_delay(unsigned failures);

// Why a main-frame load failed, in the backend's terms mapped to these.
enum class LoadError {
  kCancelled,        // stopped: by the user, by a newer load, or it became a download
  kInsecure,         // TLS: the certificate or the handshake
  kNameNotResolved,  // the host's name did not resolve
  kRefused,          // the connection was refused
  kTimedOut,
  kUnreachable,  // no route to the network or the host
  kNetwork,      // another failure of the connection or the network layer
  kNotNetwork,   // content that cannot be shown, a policy's refusal, ...: no retry mends it
};

// The failure the error page names, or nullopt when the error page is not for it:
// failures the page did not cause and a retry may mend.
std::optional<LoadFailure> network_failure(LoadError error, bool network_available);

// How the page's web process ended, when the application did not end it itself.
enum class ProcessEnd {
  kCrashed,          // it crashed, or something else killed it
  kOverMemoryBound,  // the engine ended it for using more memory than it is allowed
};

// What the user is told, once, in the bar over the page, when a page whose web process
// ended that way has been loaded again.
const char* reload_notice(ProcessEnd end);

// What the backend does next.
struct RecoveryStep {
  // kReload: a page whose web process died is loaded again, which loses what was typed
  // into it; the user is told so, with `notice`.
  enum class Action { kNone, kReload, kShowErrorPage };
  Action action = Action::kNone;
  const char* notice = nullptr;  // what kReload tells the user
  ErrorPage page;                // what kShowErrorPage shows, at page.address
  // Arm the retry timer for this long (replacing one that runs); a reload when it fires.
  std::optional<std::chrono::seconds> retry_after;
  bool stop_retry = false;  // stop a retry timer that runs
};

class PageRecovery {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using NetworkAvailable = std::function<bool()>;
  // A second death within this time of the first is not reloaded again.
  static constexpr std::chrono::seconds kCrashWindow{30};

  // `product` names the application on its error page.
  explicit PageRecovery(std::string product, Clock clock = &std::chrono::steady_clock::now);

  // The view's main-frame loads: one started for `uri`, its document committed, it
  // ended (after a failure too).
  void load_started(std::string_view uri);
  RecoveryStep load_committed();
  void load_finished();

  // A main-frame load of `uri` failed; `detail` is the network layer's own words.
  // Only a load of an http(s) address that failed for a network reason before its
  // document was shown gets the error page, and a retry after the answer.
  RecoveryStep load_failed(std::string_view uri, LoadError error, std::string_view detail,
                           const NetworkAvailable& network_available);

  // The page's web process died (not ended on purpose by the application) while the
  // view showed `uri`: reloaded once, the error page when it dies again soon.
  RecoveryStep web_process_gone(std::string_view uri, ProcessEnd end = ProcessEnd::kCrashed);

  // Whether the error page of a failed load is up, so that the network coming back
  // should retry at once.
  bool waiting_for_network() const { return showing_ == Showing::kLoadError; }
  // Whether the error page is up, of a failed load or of a crash.
  bool showing_error_page() const { return showing_ != Showing::kPage; }

 private:
  enum class Showing { kPage, kLoadError, kCrashError };
  // The error page's own load, told apart from every other: asked for at an address,
  // then started there. Any other load's start, or its end without a document, ends
  // it, so that only the error page's own commit counts as the error page.
  enum class ErrorPageLoad { kNone, kAsked, kStarted };

  RecoveryStep show_error_page(std::string_view uri, LoadFailure failure, std::string_view detail);

  std::string product_;
  Clock clock_;
  Showing showing_ = Showing::kPage;
  unsigned failures_ = 0;
  bool crashed_before_ = false;
  std::chrono::steady_clock::time_point last_crash_{};
  bool committed_ = false;  // the load under way has shown its document
  ErrorPageLoad error_page_load_ = ErrorPageLoad::kNone;
  std::string error_page_address_;
};

}  // namespace shell
