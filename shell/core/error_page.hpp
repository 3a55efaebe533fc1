// The page a window shows in place of a page that could not be shown: what happened, in
// plain words, for which host, and a button that loads the original address again.
#pragma once

#include <string>
#include <string_view>

namespace shell {

enum class LoadFailure {
  kOffline,       // no network at all
  kHostNotFound,  // the name did not resolve
  kRefused,       // nothing listens there
  kUnreachable,   // no route to the host
  kTimedOut,
  kInsecure,  // TLS: the certificate or the handshake failed
  kOther,
  kCrashed,  // the page's web process ended, again soon after a reload
};

struct ErrorPage {
  std::string product;  // "Brivane"
  std::string address;  // the address that failed, which the button loads again
  std::string host;     // its host
  LoadFailure failure = LoadFailure::kOther;
  // The network layer's own words, in its own language: for diagnostics, never shown.
  std::string detail;
};

// What happened, as the page says it.
std::string_view failure_reason(LoadFailure failure);

// The page's line under the reason: the failure's short technical name with the host,
// in the interface's language; empty for a crash, which has none.
std::string failure_detail(LoadFailure failure, std::string_view host);

// A network failure retries by itself; a crash waits for the user.
bool retries_by_itself(LoadFailure failure);

// "&", "<", ">", '"' and "'" as character references: text for an HTML page, in its
// content or in a quoted attribute. A notification's body has an escaper of its own
// (markup_escaped, notifications.hpp): notification servers read a small markup of
// their own, not HTML.
std::string escape_html(std::string_view text);

// A whole HTML document with no outside resources. It follows the light or dark style
// through prefers-color-scheme. Its button loads the failed address afresh.
std::string error_page_html(const ErrorPage& page);

}  // namespace shell
