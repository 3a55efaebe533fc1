#include "shell/core/page_recovery.hpp"

#include <algorithm>
#include <utility>

#include "shell/core/translate.hpp"
#include "url/url.hpp"

namespace shell {
namespace {

// Only pages of the web: an error page put up at an address of the local page scheme
// would be taken for one of the application's own pages.
std::optional<std::string> web_host(std::string_view uri) {
  auto parsed = url::parse(uri);
  if (!parsed || (parsed->protocol() != "http:" && parsed->protocol() != "https:")) {
    return std::nullopt;
  }
  return std::string(parsed->hostname());
}

}  // namespace

std::chrono::seconds retry_delay(unsigned failures) {
  constexpr std::chrono::seconds kFirst{3};
  constexpr std::chrono::seconds kLongest{60};
  auto delay = kFirst;
  for (unsigned n = 1; n < failures && delay < kLongest; ++n) delay *= 2;
  return std::min(delay, kLongest);
}

std::optional<LoadFailure> network_failure(LoadError error, bool network_available) {
  switch (error) {
    case LoadError::kCancelled:
    case LoadError::kNotNetwork:
      return std::nullopt;
    case LoadError::kInsecure:
      return LoadFailure::kInsecure;
    case LoadError::kRefused:
      return LoadFailure::kRefused;
    case LoadError::kTimedOut:
      return LoadFailure::kTimedOut;
    case LoadError::kNameNotResolved:
      return network_available ? LoadFailure::kHostNotFound : LoadFailure::kOffline;
    case LoadError::kUnreachable:
      return network_available ? LoadFailure::kUnreachable : LoadFailure::kOffline;
    case LoadError::kNetwork:
      return network_available ? LoadFailure::kOther : LoadFailure::kOffline;
  }
  return std::nullopt;
}

PageRecovery::PageRecovery(std::string product, Clock clock)
    : product_(std::move(product)), clock_(std::move(clock)) {}

void PageRecovery::load_started(std::string_view uri) {
  committed_ = false;
  if (error_page_load_ == ErrorPageLoad::kAsked && uri == error_page_address_) {
    error_page_load_ = ErrorPageLoad::kStarted;
  } else {
    // A load of its own: an error page asked for and not begun is not coming.
    error_page_load_ = ErrorPageLoad::kNone;
  }
}

RecoveryStep PageRecovery::load_committed() {
  committed_ = true;
  if (error_page_load_ == ErrorPageLoad::kStarted) {
    error_page_load_ = ErrorPageLoad::kNone;
    return {};  // the error page is up; its retry stays armed
  }
  error_page_load_ = ErrorPageLoad::kNone;
  showing_ = Showing::kPage;
  failures_ = 0;
  RecoveryStep step;
  step.stop_retry = true;
  return step;
}

void PageRecovery::load_finished() {
  // The error page's load ended without its document.
  if (error_page_load_ == ErrorPageLoad::kStarted) error_page_load_ = ErrorPageLoad::kNone;
}

RecoveryStep PageRecovery::load_failed(std::string_view uri, LoadError error,
                                       std::string_view detail,
                                       const NetworkAvailable& network_available) {
  // The error page's own load failed or was cut short: never an error page for it.
  if (error_page_load_ != ErrorPageLoad::kNone) {
    error_page_load_ = ErrorPageLoad::kNone;
    return {};
  }
  // A document that has already been shown in part stays as it is.
  if (committed_) return {};
  const bool available = !network_available || network_available();
  const auto failure = network_failure(error, available);
  if (!failure || !web_host(uri)) return {};
  showing_ = Showing::kLoadError;
  RecoveryStep step = show_error_page(uri, *failure, detail);
  step.retry_after = retry_delay(++failures_);
  return step;
}

const char* reload_notice(ProcessEnd end) {
  switch (end) {
    case ProcessEnd::kOverMemoryBound:
      return tr(
          "The page used too much memory and was loaded again. Anything typed into it "
          "that was not saved is lost.");
    case ProcessEnd::kCrashed:
      break;
  }
  return tr(
      "The page stopped working and was loaded again. Anything typed into it that "
      "was not saved is lost.");
}

RecoveryStep PageRecovery::web_process_gone(std::string_view uri, ProcessEnd end) {
  // An error page asked for went with the process.
  error_page_load_ = ErrorPageLoad::kNone;
  const auto now = clock_();
  const bool again_soon = crashed_before_ && now - last_crash_ < kCrashWindow;
  crashed_before_ = true;
  last_crash_ = now;
  RecoveryStep step;
  if (!again_soon) {
    step.action = RecoveryStep::Action::kReload;
    step.notice = reload_notice(end);
  } else {
    showing_ = Showing::kCrashError;
    if (web_host(uri)) step = show_error_page(uri, LoadFailure::kCrashed, "");
  }
  step.stop_retry = true;
  return step;
}

RecoveryStep PageRecovery::show_error_page(std::string_view uri, LoadFailure failure,
                                           std::string_view detail) {
  error_page_load_ = ErrorPageLoad::kAsked;
  error_page_address_ = std::string(uri);
  RecoveryStep step;
  step.action = RecoveryStep::Action::kShowErrorPage;
  step.page = {product_, std::string(uri), web_host(uri).value_or(std::string(uri)), failure,
               std::string(detail)};
  return step;
}

}  // namespace shell
