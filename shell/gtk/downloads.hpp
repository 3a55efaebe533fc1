// Carries out shell::Downloads with WebKit's downloads and GIO's notifications: the
// rules, names, folders and texts are the core's.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/download_progress.hpp"
#include "shell/core/downloads.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/download_bar.hpp"
#include "shell/gtk/attached_views.hpp"

namespace shell::gtk {

// What the downloads ask of the application, each by name: the application implements
// it and outlives the downloads.
class DownloadsHost {
 public:
  // A notice's Open: opens a saved file with its default application.
  virtual void open_saved_file(const std::string& path) = 0;
  // A notice's Show in Folder: shows a saved file selected in the file manager.
  virtual void show_saved_file(const std::string& path) = 0;
  // Downloads::running() changed (a download began, or the last one ended).
  virtual void downloads_running_changed(bool running) = 0;

 protected:
  ~DownloadsHost() = default;
};

class Downloads {
 public:
  // `seal_key` is the file of the key that seals the file a notice names (made on the
  // first notice, private to the user), so that a notice's Open and Show in Folder,
  // clicked once the application has ended, open only a file a download saved. `views`
  // and `host` outlive it.
  Downloads(GApplication* app, WebKitWebContext* context, std::string workspace_prefix,
            std::string seal_key, const ViewRegistry& views, DownloadsHost& host);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Downloads `uri` for `view`'s page into `path`, which the user chose in a save
  // dialog; `replace` when the dialog confirmed replacing a file there. The rules
  // are those of every download.
  void save_to(WebKitWebView* view, const std::string& uri, const std::string& path, bool replace);

  // A new bar listing the downloads that run, for a window to pack at its bottom; it
  // lives as long as its widget.
  GtkWidget* new_bar();

  // Whether any download runs (one that has a destination and has not ended); the host
  // is told whenever it changes.
  bool running() const { return !progress_.empty(); }
  // Stops every download running; each leaves nothing behind and is not told.
  void cancel_all();
  // A download a frame of the page at `page` asked for was refused.
  void blocked(const std::string& page) {
    if (auto notice = core_.frame_blocked(page)) send(*notice);
  }

 private:
  struct Transfer {
    Downloads* owner = nullptr;
    shell::Downloads::Id id = 0;
    glib::GObjectPtr<WebKitDownload> download;
    std::optional<std::string> chosen;  // the file the user chose, for a save_to
    bool replace = false;
    // The engine's network processes when it started, one of which carries it: once
    // none runs, the download can neither end nor be cancelled, and WebKit crashes on
    // a cancel of it.
    std::vector<pid_t> carriers;
    glib::SignalConnections connections;
  };
  struct Bar {
    Downloads* owner = nullptr;
    std::unique_ptr<DownloadBar> bar;
    glib::SignalConnection destroyed;
  };

  static void on_started(WebKitWebContext* context, WebKitDownload* download, Downloads* self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested,
                                        Transfer* transfer);
  static void on_failed(WebKitDownload* download, GError* error, Transfer* transfer);
  static void on_finished(WebKitDownload* download, Transfer* transfer);
  static void on_bar_destroyed(GtkWidget* widget, Bar* bar);

  void cancel(shell::Downloads::Id id);
  void ended(shell::Downloads::Id id);
  // Ends as failed every download whose network process has gone.
  void end_orphans();
  // Shows the progress in the bars and on the launcher entry, and again in a moment
  // while something runs (the time left changes with the time).
  void refresh();
  void send_launcher(const DownloadProgress::Launcher& launcher);
  static void on_open(GSimpleAction* action, GVariant* target, Downloads* self);
  static void on_reveal(GSimpleAction* action, GVariant* target, Downloads* self);
  // The file a notice's action names, if this application saved it and it is there.
  std::optional<std::string> file_to_open(GVariant* target);
  // The seal of `path` under the key, made first when `make_key`; empty without one.
  std::string seal(const std::string& path, bool make_key);

  // A notice is due: sent within the bound, summed up past it.
  void send(const DownloadNotice& notice);
  void deliver(const DownloadNotice& notice);

  struct Choice {
    std::string uri;
    std::string path;
    bool replace = false;
  };

  GApplication* app_;
  std::string seal_key_file_;
  std::string seal_key_;  // read or made when first needed
  std::optional<Choice> choice_;  // for the download save_to starts
  shell::Downloads core_;
  const ViewRegistry& registry_;
  DownloadsHost& host_;
  std::map<shell::Downloads::Id, std::unique_ptr<Transfer>> transfers_;
  // Downloads whose process has gone, never called into again; let go at the end.
  std::vector<glib::GObjectPtr<WebKitDownload>> orphans_;
  DownloadProgress progress_;
  std::map<GtkWidget*, std::unique_ptr<Bar>> bars_;
  std::optional<DownloadProgress::Launcher> launcher_shown_;
  bool running_told_ = false;
  glib::Timeout tick_;
  shell::DownloadNotices notices_;
  glib::Timeout summary_;  // holds the notices' summary
  // Left in the application when this goes, then without a handler: a notice still
  // up does nothing.
  glib::GObjectPtr<GSimpleAction> open_action_;
  glib::GObjectPtr<GSimpleAction> reveal_action_;
  glib::SignalConnections connections_;  // last, so that it goes first
};

}  // namespace shell::gtk
