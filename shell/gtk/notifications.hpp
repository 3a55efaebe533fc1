// Carries out what shell/core/notifications decides about the notifications pages
// show: sent to the desktop through GNotification, withdrawn when the page closes
// them; a click tells the page and brings its window forward.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/notifications.hpp"
#include "shell/glib/gio_ptr.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/attached_views.hpp"

namespace shell::gtk {

class DesktopNotifications {
 public:
  // `views` outlives it.
  DesktopNotifications(GtkApplication* app, const ViewRegistry& views);
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  void attach(WebKitWebView* view);

 private:
  using NotificationId = Notifications::NotificationId;
  using WindowId = Notifications::WindowId;

  using View = AttachedViews<DesktopNotifications>::View;
  struct Shown {
    glib::GObjectPtr<WebKitNotification> notification;
    glib::SignalConnection closed;
  };
  // A replacement held until the one before it under its name has gone out.
  struct Held {
    glib::GObjectPtr<GNotification> notification;
    std::unique_ptr<glib::Timeout> timer;
  };

  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                       View* attached);
  static void on_view_destroyed(WebKitWebView* view, View* attached);
  static void on_notification_closed(WebKitNotification* notification, DesktopNotifications* self);
  static void on_clicked(GSimpleAction* action, GVariant* id, DesktopNotifications* self);
  // Runs `step`, which sends to or withdraws from the desktop, at once when the server
  // has said how it reads a body, else once it has, in the order asked.
  void when_server_known(std::function<void()> step);
  void server_known(bool body_markup);
  static void on_capabilities(GObject* bus, GAsyncResult* result, gpointer self);
  void withdraw(const std::string& desktop_id);
  void send(const std::string& desktop_id, GNotification* notification,
            std::chrono::steady_clock::duration after);

  GtkApplication* app_;
  const ViewRegistry& registry_;
  // Whether the desktop reads a body as markup; asked once, without waiting, when
  // first needed. The notifications shown meanwhile wait for the answer.
  std::optional<bool> body_markup_;
  std::vector<std::function<void()>> waiting_;
  glib::Cancellation asking_;
  Notifications policy_;
  AttachedViews<DesktopNotifications> views_;
  std::map<NotificationId, Shown> shown_;
  std::map<std::string, Held> held_;  // by desktop name
  // Stays in the application's action map, inert once this goes.
  glib::GObjectPtr<GSimpleAction> clicked_action_;
  glib::SignalConnection clicked_;
  std::shared_ptr<int> alive_ = std::make_shared<int>();  // for work posted for later
};

}  // namespace shell::gtk
