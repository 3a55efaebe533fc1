// Find in page: the search bar above the page and the window's find actions
// (win.find, win.find-next, win.find-previous), carried out by WebKit's find controller.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/find_in_page.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

class FindBar {
 public:
  // Its actions go on the window's action map; lives no longer than the window.
  FindBar(GtkWindow* window, WebKitWebView* view);
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The bar, hidden; for the window's layout to place (it takes the reference).
  GtkWidget* widget() const { return bar_; }

 private:
  void open();
  void step(bool forward);
  void show_count();
  WebKitFindController* controller() const;

  static void on_find(GSimpleAction* action, GVariant* parameter, gpointer self);
  static void on_find_next(GSimpleAction* action, GVariant* parameter, gpointer self);
  static void on_find_previous(GSimpleAction* action, GVariant* parameter, gpointer self);
  static void on_changed(GtkSearchEntry* entry, FindBar* self);
  static void on_next(GtkWidget* widget, FindBar* self);
  static void on_previous(GtkWidget* widget, FindBar* self);
  static void on_counted(WebKitFindController* controller, guint count, FindBar* self);
  static void on_failed(WebKitFindController* controller, FindBar* self);
  static void on_mode(GObject* bar, GParamSpec* spec, FindBar* self);

  GtkWindow* window_;
  WebKitWebView* view_;
  GtkWidget* bar_ = nullptr;    // floating until placed, then owned by its parent
  GtkWidget* entry_ = nullptr;  // owned by the bar
  GtkWidget* count_ = nullptr;  // owned by the bar
  FindCount steps_;
  bool searched_ = false;
  glib::SignalConnections connections_;
};

}  // namespace shell::gtk
