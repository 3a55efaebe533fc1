// Shows the application's own error page in a web view whose main-frame load failed or
// whose web process died, and brings the page back: retries with a growing delay, at
// once when the network returns, and one reload after a crash.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/core/error_page.hpp"
#include "shell/core/page_recovery.hpp"

namespace shell::gtk {

class PageRecoveryView {
 public:
  // `view` outlives this object; `product` names the application on the page.
  PageRecoveryView(WebKitWebView* view, std::string product);
  ~PageRecoveryView();
  PageRecoveryView(const PageRecoveryView&) = delete;
  PageRecoveryView& operator=(const PageRecoveryView&) = delete;

 private:
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);

  bool network_available();
  void show(const std::string& uri, LoadFailure failure, const std::string& detail);
  void retry_in(guint seconds);
  void retry();
  void stop_timer();

  WebKitWebView* view_;
  std::string product_;
  PageRecovery recovery_;
  GNetworkMonitor* monitor_ = nullptr;  // GIO's own, not ours to release
  guint timer_ = 0;
  bool committed_ = false;           // the load under way has shown its document
  bool error_page_loading_ = false;  // the next document is the error page
};

}  // namespace shell::gtk
