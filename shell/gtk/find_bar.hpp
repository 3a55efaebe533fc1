// Find in page: the search bar above the page, carried out by WebKit's find controller.
// The menu's Find items (shell/gtk/menu.cpp) call it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/find_in_page.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

class FindBar {
 public:
  // Lives no longer than the window.
  explicit FindBar(WebKitWebView* view);
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The bar, hidden; for the window's layout to place (it takes the reference).
  GtkWidget* widget() const { return bar_; }

  // Find…: the bar opens with the keyboard in its field, the text selected.
  void find();
  // Find Next and Find Previous: a step through the matches, or the bar opened when
  // there is nothing to look for.
  void find_next() { step(true); }
  void find_previous() { step(false); }

 private:
  void step(bool forward);
  void show_count();
  WebKitFindController* controller() const;

  static void on_changed(GtkSearchEntry* entry, FindBar* self);
  static void on_next(GtkWidget* widget, FindBar* self);
  static void on_previous(GtkWidget* widget, FindBar* self);
  static void on_counted(WebKitFindController* controller, guint count, FindBar* self);
  static void on_failed(WebKitFindController* controller, FindBar* self);
  static void on_mode(GObject* bar, GParamSpec* spec, FindBar* self);

  WebKitWebView* view_;
  GtkWidget* bar_ = nullptr;    // floating until placed, then owned by its parent
  GtkWidget* entry_ = nullptr;  // owned by the bar
  GtkWidget* count_ = nullptr;  // owned by the bar
  FindCount steps_;
  bool searched_ = false;
  glib::SignalConnections connections_;
};

}  // namespace shell::gtk
