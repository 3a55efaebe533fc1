// What pages ask of the browser beyond pages: notifications, location, camera and
// microphone, the clipboard and the like. Pages of a window's own origin are asked
// about once with a native prompt naming the site and the permission, and the answer
// is kept across restarts; every other page and frame is refused without a prompt.
// Notifications that a page may show go to the desktop and bring its window forward
// when clicked.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/permission_decisions.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

class PagePermissions {
 public:
  // The origin whose pages may ask in the window of `view`, if any.
  using OwnOrigin = std::function<std::optional<std::string>(WebKitWebView* view)>;

  // `store` is the file the answers are kept in.
  PagePermissions(GtkApplication* app, WebKitWebContext* context, std::string store,
                  OwnOrigin own_origin);
  ~PagePermissions();
  PagePermissions(const PagePermissions&) = delete;
  PagePermissions& operator=(const PagePermissions&) = delete;

  void attach(WebKitWebView* view);

 private:
  struct Pending {
    glib::GObjectPtr<WebKitPermissionRequest> request;
    GtkWindow* window;
    std::string origin;
    std::vector<PagePermission> asked;
  };
  struct Shown {
    glib::GObjectPtr<WebKitNotification> notification;
    GtkWindow* window;
  };

  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self);
  static void on_initialize_notifications(WebKitWebContext* context, gpointer self);
  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                       gpointer self);
  static void on_notification_closed(WebKitNotification* notification, gpointer self);
  static void on_notification_clicked(GSimpleAction* action, GVariant* id, gpointer self);
  static void on_prompt_response(GtkDialog* dialog, gint response, gpointer self);

  void decide(WebKitWebView* view, WebKitPermissionRequest* request);
  void prompt_next();
  void settle_pending();
  bool still_open(GtkWindow* window) const;

  GtkApplication* app_;
  WebKitWebContext* context_;
  std::string store_;
  OwnOrigin own_origin_;
  PermissionDecisions decisions_;
  std::deque<Pending> pending_;  // the front one is being asked when prompt_ is set
  GtkWidget* prompt_ = nullptr;
  std::map<std::uint64_t, Shown> shown_;
};

}  // namespace shell::gtk
