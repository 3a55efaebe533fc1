/*
 * Turns a load failure into a complete HTML page and supplies the texts it is made of.
 * error_page_html() escapes the product and host once, fills them into translated sentences
 * through with_names(), and joins the results with a fixed style sheet and a button. The reason
 * and detail lines come from two switches over the same failure value, so a new kind of failure
 * needs a text in both. Nothing here keeps state. Text from outside must be escaped exactly once
 * on its way into the page, either before it is filled in or as it is appended.
 */
#include "shell/core/error_page.hpp"

#include "shell/core/translate.hpp"

namespace shell {

// kOther shares the general sentence at the end with any value outside the enumeration. With no
// default case, a compiler can warn when a new enumerator is left out.
std::string_view failure_reason(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::kOffline:
      return tr("This computer is not connected to a network.");
    case LoadFailure::kHostNotFound:
      return tr("The server's name could not be found.");
    case LoadFailure::kRefused:
      return tr("The server refused the connection.");
    case LoadFailure::kUnreachable:
      return tr("The network has no way to the server.");
    case LoadFailure::kTimedOut:
      return tr("The server took too long to answer.");
    case LoadFailure::kInsecure:
      return tr("The connection is not secure: the server's certificate could not be trusted.");
    case LoadFailure::kCrashed:
      return tr("The page stopped working twice in a short time.");
    case LoadFailure::kOther:
      break;
  }
  return tr("The page could not be loaded.");
}

// Every failure but a crash counts, an untrusted certificate included. error_page_html() shows its
// note about trying again by this answer.
bool retries_by_itself(LoadFailure failure) { return failure != LoadFailure::kCrashed; }

std::string escape_html(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Each input character is looked at once, so the ampersands this adds are not escaped again:
  // "a<b&c" gives "a&lt;b&amp;c". A second call on the result would change them, so callers must
  // not escape twice. Bytes of UTF-8 characters pass through unchanged.
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

namespace {

// Goes into the style element as it stands, so it must not contain that element's closing tag. The
// heading may break anywhere because a long host name offers few places to wrap.
constexpr std::string_view kStyle = R"(:root { color-scheme: light dark; }
body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
       font: 15px/1.5 system-ui, sans-serif; background: #fafafa; color: #1d1d1f; }
main { max-width: 34em; padding: 2em; }
h1 { font-size: 1.6em; font-weight: 600; margin: 0 0 0.5em; overflow-wrap: anywhere; }
p { margin: 0 0 1em; }
.detail, .note { color: #6e6e73; font-size: 0.9em; }
button { font: inherit; padding: 0.45em 1.4em; border-radius: 6px; border: 1px solid #0a64d8;
         background: #0a64d8; color: #fff; cursor: pointer; }
@media (prefers-color-scheme: dark) {
  body { background: #1e1e1e; color: #f2f2f2; }
  .detail, .note { color: #a1a1a6; }
  button { background: #3584e4; border-color: #3584e4; }
})";

// A text with "{product}" and "{host}" put in, in one pass: whole sentences go to the
// catalogue, so that a language may order them its own way.
std::string with_names(std::string_view text, std::string_view product, std::string_view host) {
  constexpr std::string_view kProduct = "{product}";
  constexpr std::string_view kHost = "{host}";
  std::string filled;
  // Inserted names are not scanned again, so a host that itself contains "{product}" appears
  // literally. Braces that start neither mark are copied one character at a time, and each branch
  // moves forward, so the loop ends.
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with(kProduct)) {
      filled += product;
      at += kProduct.size();
    } else if (rest.starts_with(kHost)) {
      filled += host;
      at += kHost.size();
    } else {
      filled += text[at++];
    }
  }
  return filled;
}

}  // namespace

// The host goes in as given, so a caller that builds HTML passes it escaped already. The product
// is empty because these texts have no mark for it.
std::string failure_detail(LoadFailure failure, std::string_view host) {
  switch (failure) {
    case LoadFailure::kOffline:
      return tr("No network connection");
    case LoadFailure::kHostNotFound:
      return with_names(tr("Name not resolved: {host}"), "", host);
    case LoadFailure::kRefused:
      return with_names(tr("Connection refused: {host}"), "", host);
    case LoadFailure::kUnreachable:
      return with_names(tr("Host unreachable: {host}"), "", host);
    case LoadFailure::kTimedOut:
      return with_names(tr("Connection timed out: {host}"), "", host);
    case LoadFailure::kInsecure:
      return with_names(tr("Certificate not trusted: {host}"), "", host);
    case LoadFailure::kOther:
      return with_names(tr("Load failed: {host}"), "", host);
    case LoadFailure::kCrashed:
      break;
  }
  return {};
}

std::string error_page_html(const ErrorPage& page) {
  const bool crashed = page.failure == LoadFailure::kCrashed;
  // Escaped before the sentences are filled, which is why the heading, detail and note are
  // appended below without another escape.
  const std::string product = escape_html(page.product);
  const std::string host = escape_html(page.host);
  const std::string heading =
      with_names(crashed ? tr("{product} can't show {host}") : tr("{product} can't reach {host}"),
                 product, host);

  // TRANSLATORS: the language tag of the page's texts (BCP 47), for example "fr".
  const std::string language = escape_html(tr("en"));
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"" + language + "\"><head><meta charset=\"utf-8\">\n<title>";
  html += heading;
  html += "</title>\n<style>";
  html += kStyle;
  html += "</style></head>\n<body><main>\n<h1>";
  html += heading;
  html += "</h1>\n<p class=\"reason\">";
  html += escape_html(failure_reason(page.failure));
  html += "</p>\n";
  // A crash has an empty detail, and the whole paragraph is then left out.
  if (const std::string detail = failure_detail(page.failure, host); !detail.empty()) {
    html += "<p class=\"detail\">" + detail + "</p>\n";
  }
  // The address travels in an attribute, where escaping for HTML is all it needs; the
  // document itself has no address of its own to reload.
  html += "<p><button id=\"retry\" type=\"button\" autofocus data-address=\"";
  html += escape_html(page.address);
  // The browser has decoded the attribute by the time the script reads it, so the original address
  // is loaded. location.replace() puts it in this page's place in the history, so Back does not
  // return to the error.
  html += "\" onclick=\"location.replace(this.dataset.address)\">";
  html += crashed ? tr("Reload") : tr("Retry");
  html += "</button></p>\n";
  if (retries_by_itself(page.failure)) {
    html += "<p class=\"note\">" +
            with_names(tr("{product} tries again by itself."), product, host) + "</p>\n";
  }
  html += "</main></body></html>\n";
  return html;
}

}  // namespace shell
