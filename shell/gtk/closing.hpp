// Closing a window asks its page first (beforeunload, then pagehide and unload), puts the
// page's "leave this page?" question up as a native dialog, and closes once the page
// agrees, or after a short bound when the page does not answer.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {

class ClosingView {
 public:
  // Every close of `window`, whatever asks for it, goes through its delete event;
  // `view` is the window's web view.
  ClosingView(GtkWindow* window, WebKitWebView* view);
  ~ClosingView();
  ClosingView(const ClosingView&) = delete;
  ClosingView& operator=(const ClosingView&) = delete;

  // How long a page that neither agrees nor asks may keep its window open.
  static constexpr guint kBoundSeconds = 5;
  // How long the application outlives a closed window, for the page's unload handlers.
  static constexpr guint kUnloadGraceMs = 500;

 private:
  static gboolean on_delete(GtkWidget* window, GdkEvent* event, gpointer self);
  static void on_close(WebKitWebView* view, gpointer self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void on_answer(GtkDialog* question, gint response, gpointer self);

  void ask_page();
  void close_now();
  void arm_bound();
  void stop_bound();

  GtkWindow* window_;
  WebKitWebView* view_;
  bool asking_ = false;   // the page has been asked and has not refused
  bool closing_ = false;  // the window is going
  guint bound_ = 0;
  WebKitScriptDialog* pending_ = nullptr;  // the page's question while it is up
  GtkWidget* question_ = nullptr;
};

}  // namespace shell::gtk
