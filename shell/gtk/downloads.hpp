// Downloads: only the windows' own pages may save files. A download is written into
// a private folder of its own and moved into the user's download folder under a
// name that is free, so no file there is ever replaced or removed; the desktop is
// told when it is done or why it failed.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace shell::gtk {

class Downloads {
 public:
  // The origin whose pages may download in the window of `view`, if any.
  using OwnOrigin = std::function<std::optional<std::string>(WebKitWebView* view)>;
  // Shows a file selected in the file manager.
  using Reveal = std::function<void(const std::string& path)>;

  Downloads(GApplication* app, WebKitWebContext* context, OwnOrigin own_origin, Reveal reveal);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

 private:
  struct Transfer;

  static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested,
                                        gpointer transfer);
  static void on_failed(WebKitDownload* download, GError* error, gpointer transfer);
  static void on_finished(WebKitDownload* download, gpointer transfer);
  static void on_open(GSimpleAction* action, GVariant* path, gpointer self);
  static void on_reveal(GSimpleAction* action, GVariant* path, gpointer self);

  void notify_saved(const std::string& path);
  void notify_failed(const std::string& name, const std::string& reason);

  GApplication* app_;
  WebKitWebContext* context_;
  OwnOrigin own_origin_;
  Reveal reveal_;
  std::set<std::string> saved_;  // only these may be opened or shown from a notification
  unsigned next_id_ = 1;
};

}  // namespace shell::gtk
