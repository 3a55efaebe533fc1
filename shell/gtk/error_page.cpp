#include "shell/gtk/error_page.hpp"

#include <optional>
#include <utility>

#include "url/url.hpp"

namespace shell::gtk {
namespace {

// Failures the page did not cause and a retry may mend. Cancelled loads, loads
// that became downloads and content WebKit cannot show are none of these.
std::optional<LoadFailure> network_failure(const GError* error, bool network_available) {
  if (error->domain == G_TLS_ERROR) return LoadFailure::kInsecure;
  if (error->domain == G_RESOLVER_ERROR) {
    return network_available ? LoadFailure::kHostNotFound : LoadFailure::kOffline;
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        return std::nullopt;
      case G_IO_ERROR_CONNECTION_REFUSED:
        return LoadFailure::kRefused;
      case G_IO_ERROR_TIMED_OUT:
        return LoadFailure::kTimedOut;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
        return network_available ? LoadFailure::kUnreachable : LoadFailure::kOffline;
      default:
        return network_available ? LoadFailure::kOther : LoadFailure::kOffline;
    }
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    if (error->code == WEBKIT_NETWORK_ERROR_CANCELLED) return std::nullopt;
    return network_available ? LoadFailure::kOther : LoadFailure::kOffline;
  }
  return std::nullopt;
}

// Only pages of the web: an error page put up at an address of the local page scheme
// would be taken for one of the application's own pages.
std::optional<std::string> web_host(const char* uri) {
  if (uri == nullptr) return std::nullopt;
  auto parsed = url::parse(uri);
  if (!parsed || (parsed->protocol() != "http:" && parsed->protocol() != "https:")) {
    return std::nullopt;
  }
  return std::string(parsed->hostname());
}

}  // namespace

PageRecoveryView::PageRecoveryView(WebKitWebView* view, std::string product)
    : view_(view), product_(std::move(product)) {
  // The view goes with its window, which may be before this object does.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
}

PageRecoveryView::~PageRecoveryView() {
  stop_timer();
  if (monitor_ != nullptr) g_signal_handlers_disconnect_by_data(monitor_, this);
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
}

gboolean PageRecoveryView::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                          GError* error, gpointer data) {
  auto* self = static_cast<PageRecoveryView*>(data);
  // A document that has already been shown in part stays as it is.
  if (self->committed_ || error == nullptr) return FALSE;
  const bool available = self->network_available();
  const auto failure = network_failure(error, available);
  if (!failure) return FALSE;
  if (!web_host(uri)) return FALSE;
  self->show(uri, *failure, error->message != nullptr ? error->message : "");
  self->retry_in(static_cast<guint>(self->recovery_.load_failed().count()));
  return TRUE;
}

void PageRecoveryView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageRecoveryView*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    self->committed_ = false;
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    self->committed_ = true;
    if (self->error_page_loading_) {
      self->error_page_loading_ = false;
    } else {
      self->stop_timer();
      self->recovery_.page_shown();
    }
  }
}

void PageRecoveryView::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                     gpointer data) {
  auto* self = static_cast<PageRecoveryView*>(data);
  // Ended on purpose by the application itself.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  self->stop_timer();
  if (self->recovery_.web_process_gone() == PageRecovery::AfterCrash::kReload) {
    webkit_web_view_reload(view);
    return;
  }
  const char* uri = webkit_web_view_get_uri(view);
  if (web_host(uri)) self->show(uri, LoadFailure::kCrashed, "");
}

bool PageRecoveryView::network_available() {
  // Asked for on the first failure only: setting GIO's monitor up costs start-up time
  // that a page that loads never needs.
  if (monitor_ == nullptr) {
    monitor_ = g_network_monitor_get_default();
    if (monitor_ == nullptr) return true;
    g_signal_connect(monitor_, "network-changed", G_CALLBACK(on_network_changed), this);
  }
  return g_network_monitor_get_network_available(monitor_);
}

void PageRecoveryView::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<PageRecoveryView*>(data);
  if (available && self->view_ != nullptr && self->recovery_.waiting_for_network()) self->retry();
}

void PageRecoveryView::show(const std::string& uri, LoadFailure failure,
                            const std::string& detail) {
  const std::string html =
      error_page_html({product_, uri, web_host(uri.c_str()).value_or(uri), failure, detail});
  error_page_loading_ = true;
  // Shown for the failing address, so that Reload loads that address again. WebKit
  // takes it as content for an unreachable address and asks the navigation policy
  // nothing. With no base address the document has an opaque origin: nothing of the
  // web application's storage is within its reach.
  webkit_web_view_load_alternate_html(view_, html.c_str(), uri.c_str(), nullptr);
}

void PageRecoveryView::retry_in(guint seconds) {
  stop_timer();
  timer_ = g_timeout_add_seconds(
      seconds,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<PageRecoveryView*>(data);
        self->timer_ = 0;
        if (self->view_ != nullptr) self->retry();
        return G_SOURCE_REMOVE;
      },
      this);
}

void PageRecoveryView::retry() {
  stop_timer();
  webkit_web_view_reload(view_);
}

void PageRecoveryView::stop_timer() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

}  // namespace shell::gtk
