// A bar over the page that tells the user something the application could not do
// (an answer it could not keep, a page it could not hand to the browser), until the
// user closes it or the next notice takes its place.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

class NoticeBar {
 public:
  NoticeBar();
  NoticeBar(const NoticeBar&) = delete;
  NoticeBar& operator=(const NoticeBar&) = delete;

  // The bar, hidden; for the window's layout to place (it takes the reference).
  GtkWidget* widget() const { return bar_; }

  void show(const std::string& text);

 private:
  static void on_response(GtkInfoBar* bar, gint response, NoticeBar* self);

  GtkWidget* bar_;   // floating until placed, then owned by its parent
  GtkLabel* text_;   // owned by the bar
  glib::SignalConnections connections_;
};

}  // namespace shell::gtk
