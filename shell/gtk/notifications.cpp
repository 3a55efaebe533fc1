#include "shell/gtk/notifications.hpp"

#include <utility>

namespace shell::gtk {

using glib::connect_signal;
using glib::GObjectPtr;
using glib::retain;

DesktopNotifications::DesktopNotifications(GtkApplication* app, ViewOwnOrigin own_origin)
    : app_(app), own_origin_(std::move(own_origin)) {
  const std::string name(Notifications::kClickedAction);
  clicked_action_.reset(g_simple_action_new(name.c_str(), G_VARIANT_TYPE_UINT64));
  clicked_ = connect_signal(clicked_action_.get(), "activate", &on_clicked, this);
  g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(clicked_action_.get()));
}

void DesktopNotifications::attach(WebKitWebView* view) {
  View& attached = views_.add(this, view, &on_view_destroyed);
  attached.connections.add(
      connect_signal(view, "show-notification", &on_show_notification, &attached));
}

gboolean DesktopNotifications::on_show_notification(WebKitWebView* view,
                                                    WebKitNotification* notification,
                                                    View* attached) {
  DesktopNotifications* self = attached->owner;
  const NotificationId id = webkit_notification_get_id(notification);
  const char* page = webkit_web_view_get_uri(view);
  const auto own = self->own_origin_(view);
  // Handled either way: WebKit would otherwise show it itself.
  if (!self->policy_.show(id, attached->id, page != nullptr ? page : "",
                          own ? std::optional<std::string_view>(*own) : std::nullopt)) {
    return TRUE;
  }
  const GObjectPtr<GNotification> desktop(
      g_notification_new(webkit_notification_get_title(notification)));
  const char* body = webkit_notification_get_body(notification);
  if (body != nullptr && *body != '\0') g_notification_set_body(desktop.get(), body);
  const std::string action = "app." + std::string(Notifications::kClickedAction);
  g_notification_set_default_action_and_target_value(desktop.get(), action.c_str(),
                                                     g_variant_new_uint64(id));
  g_application_send_notification(G_APPLICATION(self->app_), Notifications::desktop_id(id).c_str(),
                                  desktop.get());
  self->shown_[id] = {retain(notification),
                      connect_signal(notification, "closed", &on_notification_closed, self)};
  return TRUE;
}

void DesktopNotifications::on_view_destroyed(WebKitWebView*, View* attached) {
  DesktopNotifications* self = attached->owner;
  const WindowId id = attached->id;
  self->policy_.window_gone(id);
  self->views_.remove(id);
}

void DesktopNotifications::on_notification_closed(WebKitNotification* notification,
                                                  DesktopNotifications* self) {
  const NotificationId id = webkit_notification_get_id(notification);
  g_application_withdraw_notification(G_APPLICATION(self->app_), self->policy_.closed(id).c_str());
  self->shown_.erase(id);  // may drop the last reference
}

void DesktopNotifications::on_clicked(GSimpleAction*, GVariant* target,
                                      DesktopNotifications* self) {
  const NotificationId id = g_variant_get_uint64(target);
  const Notifications::Click click = self->policy_.clicked(id);
  auto found = self->shown_.find(id);
  if (click.tell_page && found != self->shown_.end()) {
    // The page's handler may close the notification and so drop the entry.
    const GObjectPtr<WebKitNotification> notification = retain(found->second.notification.get());
    webkit_notification_clicked(notification.get());
  }
  if (!click.bring_forward) return;
  const View* attached = self->views_.find(*click.bring_forward);
  if (GtkWindow* window = attached != nullptr ? attached->window() : nullptr) {
    gtk_window_present(window);
  }
}

}  // namespace shell::gtk
