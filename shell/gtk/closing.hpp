// The GTK side of closing a window (shell/core/closing.hpp decides): the window's delete
// event, the view's close and script-dialog signals and the bound's timer are told to
// the negotiation, its steps carried out on the window, the view and a native question.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/closing.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/owned_dialog.hpp"
#include "shell/gtk/webkit_ptr.hpp"
#include "shell/gtk/window_host.hpp"

namespace shell::gtk {

class ClosingView {
 public:
  // Every close of `window`, whatever asks for it, goes through its delete event;
  // `view` is the window's web view.
  // `downloads` outlives it.
  ClosingView(GtkWindow* window, WebKitWebView* view, ClosingDownloads& downloads);

  // The session asks the application to end: closes as Quit does, with the downloads
  // ended unasked and the page's question bounded.
  void end_requested() { carry_out(negotiation_.end_requested()); }

  ClosingView(const ClosingView&) = delete;
  ClosingView& operator=(const ClosingView&) = delete;

 private:
  static gboolean on_delete(GtkWidget* window, GdkEvent* event, ClosingView* self);
  static void on_close(WebKitWebView* view, ClosingView* self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                   ClosingView* self);
  static void on_answer(GtkDialog* question, gint response, ClosingView* self);
  static void on_downloads_answer(GtkDialog* question, gint response, ClosingView* self);

  void carry_out(ClosingStep step);
  void arm_bound();
  void show_question();
  void show_downloads_question();
  // A modal question over the window: `stay` is the default (GTK_RESPONSE_CANCEL),
  // `go` answers GTK_RESPONSE_ACCEPT; the title is the dialog's name too.
  void show_dialog(const char* title, const char* detail, const char* stay, const char* go,
                   void (*answered)(GtkDialog*, gint, ClosingView*));
  void close_with_grace();
  // Takes the question that is up down; the page's own is answered "leave".
  void withdraw_question();

  CloseNegotiation negotiation_;
  ClosingDownloads& downloads_;
  glib::WeakPtr<GtkWindow> window_;
  glib::WeakPtr<WebKitWebView> view_;
  glib::Timeout bound_;
  ScriptDialogPtr pending_;  // the page's question while it is up
  OwnedDialog question_;  // the question shown, taken down when this goes
  glib::SignalConnection answer_;
  glib::SignalConnections connections_;
};

}  // namespace shell::gtk
