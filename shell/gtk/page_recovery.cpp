#include "shell/gtk/page_recovery.hpp"

#include <utility>

#include "shell/core/diagnostics.hpp"
#include "shell/core/error_page.hpp"

namespace shell::gtk {
namespace {

// WebKit's own "internal error" (its domain has no quark function): what a load gets
// when the network process that carried it dies.
constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
constexpr gint kWebKitInternalError = 300;

// GIO's and WebKit's errors in the core's terms.
LoadError load_error(const GError* error) {
  if (error == nullptr) return LoadError::kNotNetwork;
  if (error->domain == G_TLS_ERROR) return LoadError::kInsecure;
  if (error->domain == G_RESOLVER_ERROR) return LoadError::kNameNotResolved;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        return LoadError::kCancelled;
      case G_IO_ERROR_CONNECTION_REFUSED:
        return LoadError::kRefused;
      case G_IO_ERROR_TIMED_OUT:
        return LoadError::kTimedOut;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
        return LoadError::kUnreachable;
      default:
        return LoadError::kNetwork;
    }
  }
  // The next load starts a new network process, so a retry mends it.
  if (error->code == kWebKitInternalError &&
      g_strcmp0(g_quark_to_string(error->domain), kWebKitErrorDomain) == 0) {
    return LoadError::kNetwork;
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? LoadError::kCancelled
                                                         : LoadError::kNetwork;
  }
  diagnose(std::string("a load failed for a reason no retry mends: ") +
           g_quark_to_string(error->domain) + " " + std::to_string(error->code));
  return LoadError::kNotNetwork;
}

const char* or_empty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

PageRecoveryView::PageRecoveryView(WebKitWebView* view, std::string product,
                                   std::function<void()> reload,
                                   std::function<void(const std::string&)> tell)
    : view_(view),
      recovery_(std::move(product)),
      reload_(std::move(reload)),
      tell_(std::move(tell)) {
  connections_.add(glib::connect_signal(view, "load-failed", on_load_failed, this));
  connections_.add(glib::connect_signal(view, "load-changed", on_load_changed, this));
  connections_.add(glib::connect_signal(view, "web-process-terminated", on_terminated, this));
}

gboolean PageRecoveryView::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                          GError* error, PageRecoveryView* self) {
  const auto step = self->recovery_.load_failed(
      or_empty(uri), load_error(error), or_empty(error != nullptr ? error->message : nullptr),
      [self] { return self->network_available(); });
  return self->apply(step) ? TRUE : FALSE;
}

void PageRecoveryView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event,
                                       PageRecoveryView* self) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->recovery_.load_started(or_empty(webkit_web_view_get_uri(view)));
      break;
    case WEBKIT_LOAD_COMMITTED:
      self->apply(self->recovery_.load_committed());
      break;
    case WEBKIT_LOAD_FINISHED:
      self->recovery_.load_finished();
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

void PageRecoveryView::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                     PageRecoveryView* self) {
  // Ended on purpose by the application itself.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const auto end = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? ProcessEnd::kOverMemoryBound
                                                                      : ProcessEnd::kCrashed;
  self->apply(self->recovery_.web_process_gone(or_empty(webkit_web_view_get_uri(view)), end));
}

bool PageRecoveryView::network_available() {
  // Asked for on the first failure only: setting GIO's monitor up costs start-up time
  // that a page that loads never needs.
  if (monitor_ == nullptr) {
    monitor_ = g_network_monitor_get_default();
    if (monitor_ == nullptr) return true;
    connections_.add(glib::connect_signal(monitor_, "network-changed", on_network_changed, this));
  }
  return g_network_monitor_get_network_available(monitor_);
}

void PageRecoveryView::on_network_changed(GNetworkMonitor*, gboolean available,
                                          PageRecoveryView* self) {
  if (available && self->recovery_.waiting_for_network()) self->retry();
}

bool PageRecoveryView::apply(const RecoveryStep& step) {
  if (step.stop_retry || step.retry_after) retry_timer_.stop();
  WebKitWebView* view = view_.get();
  if (view == nullptr) return false;
  bool shown = false;
  switch (step.action) {
    case RecoveryStep::Action::kNone:
      break;
    case RecoveryStep::Action::kReload:
      reload(view);
      // What was typed went with the process: the user should not find out by surprise.
      if (tell_ && step.notice != nullptr) tell_(step.notice);
      break;
    case RecoveryStep::Action::kShowErrorPage: {
      // The network layer's words stay out of the page (they are in its language, not
      // the interface's), but not out of the diagnostics.
      if (!step.page.detail.empty()) diagnose("page recovery: load failed: " + step.page.detail);
      const std::string html = error_page_html(step.page);
      // Shown for the failing address, so that Reload loads that address again. WebKit
      // takes it as content for an unreachable address and asks the navigation policy
      // nothing. With no base address the document has an opaque origin: nothing of
      // the web application's storage is within its reach.
      webkit_web_view_load_alternate_html(view, html.c_str(), step.page.address.c_str(), nullptr);
      shown = true;
      break;
    }
  }
  if (step.retry_after) {
    retry_timer_.start_seconds(static_cast<guint>(step.retry_after->count()), [this] { retry(); });
  }
  return shown;
}

void PageRecoveryView::retry() {
  retry_timer_.stop();
  if (WebKitWebView* view = view_.get()) reload(view);
}

void PageRecoveryView::reload(WebKitWebView* view) {
  if (reload_) {
    reload_();
  } else {
    webkit_web_view_reload(view);
  }
}

}  // namespace shell::gtk
