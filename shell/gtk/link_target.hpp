// The link-target bubble: the address of the link under the pointer, in a small label
// at the bottom-left corner of the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

class LinkTargetBubble {
 public:
  // Adds the bubble to `overlay`, which holds `view`.
  LinkTargetBubble(WebKitWebView* view, GtkOverlay* overlay);
  LinkTargetBubble(const LinkTargetBubble&) = delete;
  LinkTargetBubble& operator=(const LinkTargetBubble&) = delete;

 private:
  static void on_mouse_target(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers,
                              LinkTargetBubble* self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, LinkTargetBubble* self);

  GtkLabel* label_;  // owned by the overlay
  glib::SignalConnections connections_;
};

}  // namespace shell::gtk
