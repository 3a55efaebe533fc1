// The slim bar over the page while the window shows another site than the web
// application's: it names the site and offers "Open in Browser" and the way back.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/window_host.hpp"

namespace shell::gtk {

class OtherSiteBar {
 public:
  // `start` is where "Back to ..." goes when the history holds no page of `own_origin`;
  // "Open in Browser" goes through `actions`, which outlives it.
  OtherSiteBar(WebKitWebView* view, std::string own_origin, std::string start,
               const std::string& product, PageActions& actions);
  OtherSiteBar(const OtherSiteBar&) = delete;
  OtherSiteBar& operator=(const OtherSiteBar&) = delete;

  // The bar, hidden; for the window's layout to place (it takes the reference).
  GtkWidget* widget() const { return bar_; }

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, OtherSiteBar* self);
  static void on_open(GtkButton* button, OtherSiteBar* self);
  static void on_back(GtkButton* button, OtherSiteBar* self);

  glib::WeakPtr<WebKitWebView> view_;
  std::string own_origin_;
  std::string start_;
  PageActions& actions_;
  GtkWidget* bar_;    // floating until placed, then owned by its parent
  GtkLabel* site_;    // owned by the bar
  glib::SignalConnections connections_;
};

}  // namespace shell::gtk
