#include "shell/gtk/permission_prompt.hpp"

#include <utility>

#include "shell/core/origin.hpp"

namespace shell::gtk {
namespace {

using glib::GObjectPtr;
using glib::retain;

constexpr const char* kClickedAction = "web-notification-clicked";

enum class Kind { kAsk, kDeviceInfo, kRefuse };

// What a request asks for. Knowing which cameras and microphones there are follows
// from having been allowed one of them; a frame asking for its own storage is
// always another site's.
Kind classify(WebKitPermissionRequest* request, std::vector<PagePermission>& asked) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    asked = {PagePermission::kNotifications};
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    asked = {PagePermission::kGeolocation};
  } else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      asked.push_back(PagePermission::kScreen);
    }
    if (webkit_user_media_permission_is_for_video_device(media)) {
      asked.push_back(PagePermission::kCamera);
    }
    if (webkit_user_media_permission_is_for_audio_device(media)) {
      asked.push_back(PagePermission::kMicrophone);
    }
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    asked = {PagePermission::kClipboardRead};
  } else if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    asked = {PagePermission::kPointerLock};
  } else if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    asked = {PagePermission::kProtectedMedia};
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    return Kind::kDeviceInfo;
  }
  return asked.empty() ? Kind::kRefuse : Kind::kAsk;
}

void answer(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

GList* security_origins(const std::vector<std::string>& origins) {
  GList* list = nullptr;
  for (const auto& origin : origins) {
    list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  return list;
}

void free_security_origins(GList* list) {
  g_list_free_full(list, [](gpointer o) {
    webkit_security_origin_unref(static_cast<WebKitSecurityOrigin*>(o));
  });
}

}  // namespace

PagePermissions::PagePermissions(GtkApplication* app, WebKitWebContext* context, std::string store,
                                 OwnOrigin own_origin)
    : app_(app), context_(context), store_(std::move(store)), own_origin_(std::move(own_origin)) {
  if (auto text = read_whole_file(store_)) decisions_ = PermissionDecisions::parse(*text);
  const GActionEntry actions[] = {
      {kClickedAction, on_notification_clicked, "t", nullptr, nullptr, {}}};
  g_action_map_add_action_entries(G_ACTION_MAP(app_), actions, G_N_ELEMENTS(actions), this);
  g_signal_connect(context_, "initialize-notification-permissions",
                   G_CALLBACK(on_initialize_notifications), this);
}

PagePermissions::~PagePermissions() {
  g_signal_handlers_disconnect_by_data(context_, this);
  g_action_map_remove_action(G_ACTION_MAP(app_), kClickedAction);
  for (auto& [id, shown] : shown_) {
    g_signal_handlers_disconnect_by_data(shown.notification.get(), this);
  }
  if (prompt_ != nullptr) {
    g_signal_handlers_disconnect_by_data(prompt_, this);
    gtk_widget_destroy(prompt_);
  }
  for (auto& pending : pending_) webkit_permission_request_deny(pending.request.get());
}

void PagePermissions::attach(WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), this);
}

gboolean PagePermissions::on_permission_request(WebKitWebView* view,
                                                WebKitPermissionRequest* request, gpointer data) {
  static_cast<PagePermissions*>(data)->decide(view, request);
  return TRUE;
}

void PagePermissions::decide(WebKitWebView* view, WebKitPermissionRequest* request) {
  // The request does not say which frame made it: the page shown in the main frame
  // must be of the window's own origin. WebKit itself keeps frames of other origins
  // from asking for what the page has not delegated to them.
  const char* page = webkit_web_view_get_uri(view);
  const auto own = own_origin_(view);
  std::vector<PagePermission> asked;
  const Kind kind = classify(request, asked);
  if (!own || page == nullptr || !same_origin(page, *own) || kind == Kind::kRefuse) {
    webkit_permission_request_deny(request);
    return;
  }
  const std::string origin = origin_of(page).value_or("");
  if (kind == Kind::kDeviceInfo) {
    const PagePermission camera[] = {PagePermission::kCamera};
    const PagePermission microphone[] = {PagePermission::kMicrophone};
    answer(request, decisions_.lookup(origin, camera) == PermissionAnswer::kAllow ||
                        decisions_.lookup(origin, microphone) == PermissionAnswer::kAllow);
    return;
  }
  switch (decisions_.lookup(origin, asked)) {
    case PermissionAnswer::kAllow:
      answer(request, true);
      return;
    case PermissionAnswer::kDeny:
      answer(request, false);
      return;
    case PermissionAnswer::kAsk:
      break;
  }
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  pending_.push_back(
      {retain(request), GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, origin, asked});
  if (prompt_ == nullptr) prompt_next();
}

void PagePermissions::prompt_next() {
  if (pending_.empty()) return;
  const Pending& next = pending_.front();
  GtkWindow* parent = still_open(next.window) ? next.window : nullptr;
  prompt_ = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
      permission_question(next.origin, next.asked).c_str());
  const char* product = g_get_application_name();
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(prompt_),
                                           "%s remembers your answer for this site.",
                                           product != nullptr ? product : "The application");
  gtk_window_set_title(GTK_WINDOW(prompt_), "Permission Request");
  gtk_dialog_add_button(GTK_DIALOG(prompt_), "_Deny", GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(prompt_), "_Allow", GTK_RESPONSE_ACCEPT);
  // Return refuses: allowing takes a deliberate choice.
  gtk_dialog_set_default_response(GTK_DIALOG(prompt_), GTK_RESPONSE_REJECT);
  g_signal_connect(prompt_, "response", G_CALLBACK(on_prompt_response), this);
  gtk_widget_show_all(prompt_);
  gtk_window_present(GTK_WINDOW(prompt_));
}

void PagePermissions::on_prompt_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* self = static_cast<PagePermissions*>(data);
  g_signal_handlers_disconnect_by_data(dialog, self);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  self->prompt_ = nullptr;
  if (self->pending_.empty()) return;
  Pending asked = std::move(self->pending_.front());
  self->pending_.pop_front();
  if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
    const bool allowed = response == GTK_RESPONSE_ACCEPT;
    self->decisions_.record(asked.origin, asked.asked, allowed);
    // Not kept is only asked again: the answer still holds for this run.
    (void)write_file_atomically(self->store_, self->decisions_.serialize());
    answer(asked.request.get(), allowed);
  } else {
    // Closed without an answer: refused this time, asked again next time.
    answer(asked.request.get(), false);
  }
  self->settle_pending();
  self->prompt_next();
}

// Requests that waited behind a prompt may have been answered by it.
void PagePermissions::settle_pending() {
  std::deque<Pending> open;
  for (auto& pending : pending_) {
    const PermissionAnswer known = decisions_.lookup(pending.origin, pending.asked);
    if (known == PermissionAnswer::kAsk) {
      open.push_back(std::move(pending));
    } else {
      answer(pending.request.get(), known == PermissionAnswer::kAllow);
    }
  }
  pending_ = std::move(open);
}

bool PagePermissions::still_open(GtkWindow* window) const {
  if (window == nullptr) return false;
  GList* windows = gtk_application_get_windows(app_);
  return g_list_find(windows, window) != nullptr;
}

void PagePermissions::on_initialize_notifications(WebKitWebContext* context, gpointer data) {
  auto* self = static_cast<PagePermissions*>(data);
  GList* allowed = security_origins(self->decisions_.origins(PagePermission::kNotifications, true));
  GList* denied = security_origins(self->decisions_.origins(PagePermission::kNotifications, false));
  webkit_web_context_initialize_notification_permissions(context, allowed, denied);
  free_security_origins(allowed);
  free_security_origins(denied);
}

gboolean PagePermissions::on_show_notification(WebKitWebView* view,
                                               WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<PagePermissions*>(data);
  const std::uint64_t id = webkit_notification_get_id(notification);
  GObjectPtr<GNotification> desktop(
      g_notification_new(webkit_notification_get_title(notification)));
  const char* body = webkit_notification_get_body(notification);
  if (body != nullptr && *body != '\0') g_notification_set_body(desktop.get(), body);
  const std::string action = std::string("app.") + kClickedAction;
  g_notification_set_default_action_and_target_value(desktop.get(), action.c_str(),
                                                     g_variant_new_uint64(id));
  const std::string desktop_id = "web-" + std::to_string(id);
  g_application_send_notification(G_APPLICATION(self->app_), desktop_id.c_str(), desktop.get());

  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  auto& shown = self->shown_[id];
  if (shown.notification) g_signal_handlers_disconnect_by_data(shown.notification.get(), self);
  shown = {retain(notification), GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr};
  g_signal_connect(notification, "closed", G_CALLBACK(on_notification_closed), self);
  return TRUE;
}

void PagePermissions::on_notification_closed(WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<PagePermissions*>(data);
  const std::uint64_t id = webkit_notification_get_id(notification);
  const std::string desktop_id = "web-" + std::to_string(id);
  g_application_withdraw_notification(G_APPLICATION(self->app_), desktop_id.c_str());
  auto found = self->shown_.find(id);
  if (found == self->shown_.end()) return;
  g_signal_handlers_disconnect_by_data(notification, self);
  self->shown_.erase(found);  // may drop the last reference
}

void PagePermissions::on_notification_clicked(GSimpleAction*, GVariant* id, gpointer data) {
  auto* self = static_cast<PagePermissions*>(data);
  auto found = self->shown_.find(g_variant_get_uint64(id));
  if (found == self->shown_.end()) return;
  GtkWindow* window = found->second.window;
  // The page's click handler runs first; it may close the notification.
  GObjectPtr<WebKitNotification> notification = retain(found->second.notification.get());
  webkit_notification_clicked(notification.get());
  if (self->still_open(window)) gtk_window_present(window);
}

}  // namespace shell::gtk
