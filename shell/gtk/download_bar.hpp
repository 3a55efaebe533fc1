// The slim bar at the bottom of a window that lists the downloads running: one row
// each with its name, what has come of it, the time left when known, and Cancel. It
// hides itself while nothing runs. What it says is the core's (DownloadProgress).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>

#include "shell/core/download_progress.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

class DownloadBar {
 public:
  using Cancel = std::function<void(DownloadProgress::Id)>;

  explicit DownloadBar(Cancel cancel);
  DownloadBar(const DownloadBar&) = delete;
  DownloadBar& operator=(const DownloadBar&) = delete;

  // The bar, for its window to pack; the window's, once packed.
  GtkWidget* widget() const { return box_; }
  void show(const std::map<DownloadProgress::Id, DownloadProgress::Row>& rows);

 private:
  struct Row {
    DownloadBar* owner = nullptr;
    DownloadProgress::Id id = 0;
    GtkWidget* box = nullptr;  // the row's, inside the bar
    GtkWidget* name = nullptr;
    GtkWidget* received = nullptr;
    GtkWidget* left = nullptr;
    GtkWidget* fraction = nullptr;
    glib::SignalConnection clicked;
  };

  static void on_cancel(GtkButton* button, Row* row);

  Cancel cancel_;
  GtkWidget* box_;
  std::map<DownloadProgress::Id, std::unique_ptr<Row>> rows_;
};

}  // namespace shell::gtk
