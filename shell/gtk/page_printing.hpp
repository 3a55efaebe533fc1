// The GTK side of a page's own print() (shell/core/page_printing.hpp decides): the
// view's print signal is always answered here, never by WebKit's dialog, which runs
// its own main loop with a grab that swallows the window's close and holds the page's
// process until answered. The dialog shown instead leaves the window free: closing the
// window takes it down, and the print with it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "shell/core/page_printing.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/owned_dialog.hpp"

namespace shell::gtk {

class PagePrintingView {
 public:
  // `own_page`: whether the document the view shows now is the web application's own.
  PagePrintingView(GtkWindow* window, WebKitWebView* view, std::function<bool()> own_page);
  PagePrintingView(const PagePrintingView&) = delete;
  PagePrintingView& operator=(const PagePrintingView&) = delete;
  ~PagePrintingView();

 private:
  static gboolean on_input(GtkWidget* widget, GdkEvent* event, PagePrintingView* self);
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation,
                           PagePrintingView* self);
  static void on_response(GtkDialog* dialog, gint response, PagePrintingView* self);
  static void on_dialog_destroyed(GtkWidget* dialog, PagePrintingView* self);

  void show_dialog(WebKitPrintOperation* operation);

  PagePrinting printing_;
  glib::WeakPtr<GtkWindow> window_;
  std::function<bool()> own_page_;
  glib::GObjectPtr<WebKitPrintOperation> operation_;  // the print asked for, or printing
  OwnedDialog dialog_;
  glib::SignalConnections dialog_connections_;
  glib::SignalConnections connections_;
};

}  // namespace shell::gtk
