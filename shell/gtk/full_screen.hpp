// Full screen shows only the page: the menu bar hidden while the window is full
// screen, the hint naming the key that leaves, and Escape leaving the window's own
// full screen (win.leave-fullscreen) when the page leaves the key alone.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/full_screen.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

class FullScreen {
 public:
  // The hint goes over the page in `overlay`; lives no longer than the window.
  FullScreen(GtkApplicationWindow* window, GtkOverlay* overlay, WebKitWebView* view);
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;

 private:
  static gboolean on_state(GtkWidget* widget, GdkEventWindowState* event, FullScreen* self);
  static gboolean on_page_enters(WebKitWebView* view, FullScreen* self);
  static void on_escape(GSimpleAction* action, GVariant* parameter, gpointer self);

  GtkApplicationWindow* window_;
  GtkWidget* hint_ = nullptr;  // owned by the overlay
  bool full_ = false;
  FullScreenCause cause_ = FullScreenCause::kWindow;
  glib::Timeout hide_hint_;
  glib::SignalConnections connections_;
};

}  // namespace shell::gtk
