#include "shell/gtk/notifications.hpp"

#include <utility>

namespace shell::gtk {

using glib::connect_signal;
using glib::GObjectPtr;
using glib::retain;

DesktopNotifications::DesktopNotifications(GtkApplication* app, const ViewRegistry& views)
    : app_(app), registry_(views) {
  const std::string name(Notifications::kClickedAction);
  clicked_action_.reset(g_simple_action_new(name.c_str(), G_VARIANT_TYPE_UINT64));
  clicked_ = connect_signal(clicked_action_.get(), "activate", &on_clicked, this);
  g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(clicked_action_.get()));
}

void DesktopNotifications::attach(WebKitWebView* view) {
  View& attached = views_.add(this, view, &on_view_destroyed);
  // The connection is kept in the view's own record, which is also the handler's data, so the two
  // go together.
  attached.connections.add(
      connect_signal(view, "show-notification", &on_show_notification, &attached));
}

gboolean DesktopNotifications::on_show_notification(WebKitWebView* view,
                                                    WebKitNotification* notification,
                                                    View* attached) {
  DesktopNotifications* self = attached->owner;
  const NotificationId id = webkit_notification_get_id(notification);
  const std::string page = self->registry_.shown_document(view).asking();
  const auto own = self->registry_.own_origin(view);
  const char* tag = webkit_notification_get_tag(notification);
  // Handled either way: WebKit would otherwise show it itself.
  const auto shown = self->policy_.show(
      id, attached->id, page, own ? std::optional<std::string_view>(*own) : std::nullopt,
      tag != nullptr ? std::string_view(tag) : std::string_view());
  if (!shown) return TRUE;
  // Replaced on the desktop under the same name; the page's one is let go.
  if (shown->replaced) self->shown_.erase(*shown->replaced);
  GObjectPtr<GNotification> desktop(
      g_notification_new(webkit_notification_get_title(notification)));
  const std::string action = "app." + std::string(Notifications::kClickedAction);
  g_notification_set_default_action_and_target_value(desktop.get(), action.c_str(),
                                                     g_variant_new_uint64(id));
  const char* body = webkit_notification_get_body(notification);
  self->when_server_known([self, desktop = glib::share(std::move(desktop)),
                           body = std::string(body != nullptr ? body : ""),
                           desktop_id = shown->desktop_id,
                           due = std::chrono::steady_clock::now() + shown->send_after] {
    // The page's texts are plain text, also where the desktop reads markup.
    if (!body.empty()) {
      const std::string text = *self->body_markup_ ? markup_escaped(body) : body;
      g_notification_set_body(desktop.get(), text.c_str());
    }
    self->send(desktop_id, desktop.get(), due - std::chrono::steady_clock::now());
  });
  self->shown_[id] = {retain(notification),
                      connect_signal(notification, "closed", &on_notification_closed, self)};
  return TRUE;
}

void DesktopNotifications::send(const std::string& desktop_id, GNotification* notification,
                                std::chrono::steady_clock::duration after) {
  // Nothing to wait for, so it goes now. One still held under the name is dropped first; otherwise
  // its timer would later put the older text over this one.
  if (after <= std::chrono::steady_clock::duration::zero()) {
    held_.erase(desktop_id);
    g_application_send_notification(G_APPLICATION(app_), desktop_id.c_str(), notification);
    return;
  }
  Held& held = held_[desktop_id];
  held.notification = retain(notification);
  // With 400 ms to wait, a second replacement arriving after 100 ms takes the first one's place,
  // and the running timer sends it 300 ms later. The first is never sent.
  if (held.timer) return;  // goes when the one it replaces would have
  held.timer = std::make_unique<glib::Timeout>();
  // Rounded up so that it never goes early: 1.2 ms becomes 2 ms.
  const auto delay = std::chrono::ceil<std::chrono::milliseconds>(after).count();
  held.timer->start_ms(static_cast<guint>(delay), [this, desktop_id] {
    auto found = held_.find(desktop_id);
    if (found == held_.end()) return;
    const GObjectPtr<GNotification> going = std::move(found->second.notification);
    held_.erase(found);  // destroys the timer that runs this: nothing of it is used after
    g_application_send_notification(G_APPLICATION(app_), desktop_id.c_str(), going.get());
  });
}

// GLib hands the body to the notification server as it is; a server that reads
// it as markup would render a page's links and images. Asked once, without holding
// the main loop: a server that does not answer within 2 s is taken to read plain text.
void DesktopNotifications::when_server_known(std::function<void()> step) {
  if (body_markup_) {
    step();
    return;
  }
  waiting_.push_back(std::move(step));
  if (waiting_.size() > 1) return;  // asked already
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_));
  if (bus == nullptr) {
    server_known(false);
    return;
  }
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000, asking_.get(),
                         on_capabilities, this);
}

void DesktopNotifications::on_capabilities(GObject* bus, GAsyncResult* result, gpointer data) {
  GError* raw = nullptr;
  const glib::GVariantPtr answer(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  const glib::GErrorPtr error(raw);
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* self = static_cast<DesktopNotifications*>(data);
  bool markup = false;
  if (answer) {
    const glib::GVariantPtr capabilities(g_variant_get_child_value(answer.get(), 0));
    for (gsize i = 0, n = g_variant_n_children(capabilities.get()); i < n; ++i) {
      const char* capability = nullptr;
      g_variant_get_child(capabilities.get(), i, "&s", &capability);
      if (std::string_view(capability) == "body-markup") markup = true;
    }
  }
  self->server_known(markup);
}

void DesktopNotifications::server_known(bool body_markup) {
  body_markup_ = body_markup;
  for (auto& step : std::exchange(waiting_, {})) step();
}

void DesktopNotifications::on_view_destroyed(WebKitWebView*, View* attached) {
  DesktopNotifications* self = attached->owner;
  // Copied first, because `attached` belongs to views_ and is not to be used after the removal.
  const WindowId id = attached->id;
  self->policy_.window_gone(id);
  self->views_.remove(id);
}

void DesktopNotifications::on_notification_closed(WebKitNotification* notification,
                                                  DesktopNotifications* self) {
  const NotificationId id = webkit_notification_get_id(notification);
  const std::string name = self->policy_.closed(id);
  self->shown_.erase(id);  // may drop the last reference
  // After its sending, should that still wait.
  self->when_server_known([self, name] {
    if (!Notifications::tagged(name)) {
      self->withdraw(name);
      return;
    }
    // The engine may be replacing it: the one of the same tag comes next, at once.
    glib::post_idle([self, name, alive = std::weak_ptr<int>(self->alive_)] {
      if (!alive.expired() && self->policy_.withdraw_closed(name)) self->withdraw(name);
    });
  });
}

void DesktopNotifications::withdraw(const std::string& desktop_id) {
  // A replacement still waiting must not appear after the withdrawal.
  held_.erase(desktop_id);
  g_application_withdraw_notification(G_APPLICATION(app_), desktop_id.c_str());
}

void DesktopNotifications::on_clicked(GSimpleAction*, GVariant* target,
                                      DesktopNotifications* self) {
  const NotificationId id = g_variant_get_uint64(target);
  const Notifications::Click click = self->policy_.clicked(id);
  auto found = self->shown_.find(id);
  // A click can arrive after the entry has gone. The page is then not told, but its window can
  // still come forward.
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
