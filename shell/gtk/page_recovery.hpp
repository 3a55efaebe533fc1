// Shows the application's own error page in a web view whose main-frame load failed or
// whose web process died, and brings the page back, as shell::PageRecovery answers:
// retries after a delay, at once when the network returns, one reload after a crash.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/core/page_recovery.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

class PageRecoveryView {
 public:
  // `product` names the application on the page. `reload` loads the view's address
  // again, after a crash and at each retry; WebKit's plain reload when empty. `tell`
  // puts a notice in the bar over the page (the reload after a crash). The view may go
  // before this does.
  PageRecoveryView(WebKitWebView* view, std::string product, std::function<void()> reload = {},
                   std::function<void(const std::string&)> tell = {});
  PageRecoveryView(const PageRecoveryView&) = delete;
  PageRecoveryView& operator=(const PageRecoveryView&) = delete;

  // Whether the view shows the error page, at the address it stands for.
  bool showing_error_page() const { return recovery_.showing_error_page(); }

 private:
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, PageRecoveryView* self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, PageRecoveryView* self);
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            PageRecoveryView* self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available,
                                 PageRecoveryView* self);

  bool network_available();
  // Carries out an answer; whether it showed the error page.
  bool apply(const RecoveryStep& step);
  void retry();
  void reload(WebKitWebView* view);

  glib::WeakPtr<WebKitWebView> view_;
  PageRecovery recovery_;
  std::function<void()> reload_;
  std::function<void(const std::string&)> tell_;
  GNetworkMonitor* monitor_ = nullptr;  // GIO's own, not ours to release
  glib::Timeout retry_timer_;
  glib::SignalConnections connections_;  // last, so that it goes first
};

}  // namespace shell::gtk
