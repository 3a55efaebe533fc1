// The page's context menu with only the items shell::context_menu_items answers:
// WebKit's own actions where they do what the item says, and the application's for
// the browser, mail, the clipboard, saving an image and printing.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/window_host.hpp"

namespace shell::gtk {

class PageContextMenu {
 public:
  // `actions` outlives it.
  PageContextMenu(WebKitWebView* view, std::string own_origin, PageActions& actions);
  PageContextMenu(const PageContextMenu&) = delete;
  PageContextMenu& operator=(const PageContextMenu&) = delete;

 private:
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, PageContextMenu* self);
  static void on_open_externally(GSimpleAction* action, GVariant* uri, PageContextMenu* self);
  static void on_copy_email(GSimpleAction* action, GVariant* uri, PageContextMenu* self);
  static void on_save_image(GSimpleAction* action, GVariant* uri, PageContextMenu* self);
  static void on_print(GSimpleAction* action, GVariant* unused, PageContextMenu* self);
  static void on_save_response(GtkNativeDialog* dialog, gint response, PageContextMenu* self);

  glib::WeakPtr<WebKitWebView> view_;
  std::string own_origin_;
  PageActions& actions_;
  glib::GObjectPtr<GSimpleAction> open_externally_;
  glib::GObjectPtr<GSimpleAction> copy_email_;
  glib::GObjectPtr<GSimpleAction> save_image_;
  glib::GObjectPtr<GSimpleAction> print_;
  glib::GObjectPtr<GtkFileChooserNative> save_dialog_;
  std::string saving_;  // the image the save dialog is for
  glib::GObjectPtr<WebKitPrintOperation> printing_;
  glib::SignalConnections connections_;  // last, so that it goes first
};

}  // namespace shell::gtk
