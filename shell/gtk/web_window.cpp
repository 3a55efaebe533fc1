#include "shell/gtk/web_window.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "shell/core/window.hpp"
#include "shell/gtk/page_scripts.hpp"

namespace shell::gtk {
namespace {

void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// The primary monitor, or the first one when the display names none.
GdkMonitor* main_monitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  return monitor;
}

void centre(GtkWindow* window, const WindowDescription& description) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  GdkMonitor* monitor = main_monitor(display);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  // GDK reports the work area in logical pixels; the placement works in device
  // pixels and converts back.
  const PixelRect device{static_cast<long>(area.x) * scale, static_cast<long>(area.y) * scale,
                         static_cast<long>(area.width) * scale,
                         static_cast<long>(area.height) * scale};
  const Point corner = centred_position(device, scale, description.inner_size,
                                        description.min_inner_size, description.max_inner_size);
  gtk_window_move(window, static_cast<int>(std::lround(corner.x)),
                  static_cast<int>(std::lround(corner.y)));
}

}  // namespace

Result<std::unique_ptr<WebWindow>> WebWindow::create(GtkApplication* app,
                                                     const WindowDescription& description,
                                                     const WebViewSetup& setup,
                                                     std::shared_ptr<WindowChannel> channel,
                                                     std::function<void(WebWindow*)> on_destroyed) {
  std::unique_ptr<WebWindow> self(new WebWindow());
  self->label_ = description.label;
  self->on_navigation_ = description.on_navigation;
  self->setup_ = setup;
  self->channel_ = std::move(channel);
  self->on_destroyed_ = std::move(on_destroyed);

  self->content_.reset(webkit_user_content_manager_new());
  for (const auto& script : description.initialization_scripts) {
    add_script(self->content_.get(), script, nullptr);
  }
  add_script(self->content_.get(), kPageChannelScript, nullptr);
  add_script(self->content_.get(), kBridgeWorldScript, kBridgeWorld);
  for (const auto& script : setup.shell_scripts) {
    add_script(self->content_.get(), script, kBridgeWorld);
  }
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          self->content_.get(), kBridgeHandler, kBridgeWorld)) {
    return Error{"the web view's message channel could not be registered"};
  }
  g_signal_connect(self->content_.get(),
                   (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(on_script_message), self.get());

  GtkWidget* window_widget = gtk_application_window_new(app);
  if (window_widget == nullptr) return Error{"the window could not be created"};
  self->window_ = GTK_WINDOW(window_widget);
  GtkWindow* window = self->window_;
  gtk_window_set_title(window, description.title.c_str());
  gtk_window_set_resizable(window, description.resizable ? TRUE : FALSE);
  gtk_window_set_default_size(window, static_cast<int>(std::lround(description.inner_size.width)),
                              static_cast<int>(std::lround(description.inner_size.height)));
  GdkGeometry hints{};
  int hint_mask = 0;
  if (description.min_inner_size) {
    hints.min_width = static_cast<int>(std::lround(description.min_inner_size->width));
    hints.min_height = static_cast<int>(std::lround(description.min_inner_size->height));
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (description.max_inner_size) {
    hints.max_width = static_cast<int>(std::lround(description.max_inner_size->width));
    hints.max_height = static_cast<int>(std::lround(description.max_inner_size->height));
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  if (hint_mask != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
  }
  if (setup.icon != nullptr) gtk_window_set_icon(window, setup.icon);

  GtkWidget* view_widget =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW,          //
                              "web-context", setup.context,  //
                              "user-content-manager", self->content_.get(), nullptr));
  if (view_widget == nullptr) {
    gtk_widget_destroy(window_widget);
    return Error{"the web view could not be created"};
  }
  self->view_ = WEBKIT_WEB_VIEW(view_widget);
  WebKitSettings* settings = webkit_web_view_get_settings(self->view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  gtk_container_add(GTK_CONTAINER(window), view_widget);

  g_signal_connect(self->view_, "decide-policy", G_CALLBACK(on_decide_policy), self.get());
  g_signal_connect(self->view_, "create", G_CALLBACK(on_create), self.get());
  g_signal_connect(self->view_, "load-changed", G_CALLBACK(on_load_changed), self.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self.get());

  if (setup.on_created) setup.on_created(GTK_APPLICATION_WINDOW(window), self->view_);
  if (description.centered) centre(window, description);

  self->channel_->attach(self.get());
  gtk_widget_show_all(window_widget);
  gtk_window_present(window);
  gtk_widget_grab_focus(view_widget);
  if (description.start)
    webkit_web_view_load_uri(self->view_, std::string(description.start->href()).c_str());
  return self;
}

WebWindow::~WebWindow() {
  channel_->detach();
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_.get(), this);
  }
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  }
}

void WebWindow::navigate(const url::Url& target) {
  if (view_ == nullptr) return;
  webkit_web_view_load_uri(view_, std::string(target.href()).c_str());
}

void WebWindow::focus() {
  if (window_ == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  // Focus brings a shown window forward; it does not restore a minimised one.
  if (gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED)) {
    return;
  }
  gtk_window_present(window_);
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses keep WebKit's default handling
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  bool allow = true;
  if (uri != nullptr && self->on_navigation_) {
    if (auto parsed = url::parse(uri)) allow = self->on_navigation_(*parsed);
  }
  if (!allow || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A window has exactly one web view: a new-window request never opens one.
    webkit_policy_decision_ignore(decision);
  } else {
    webkit_policy_decision_use(decision);
  }
  return TRUE;
}

void WebWindow::deliver_event(const std::string& detail_json) {
  if (view_ == nullptr) return;
  // The detail travels as a JSON text inside a JavaScript string literal; a JSON
  // string is one.
  const std::string literal = nlohmann::json(detail_json).dump();
  const std::string script =
      "document.dispatchEvent(new CustomEvent('brivane:event', {detail: " + literal + "}));";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && self->setup_.on_page_committed) {
    self->setup_.on_page_committed(self->label_);
  }
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->channel_->detach();
  self->window_ = nullptr;
  self->view_ = nullptr;
  if (self->on_destroyed_) self->on_destroyed_(self);  // may delete self
}

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (self->view_ == nullptr || !self->setup_.on_message) return FALSE;
  self->setup_.on_message(self->window_, self->view_, value, reply);
  return TRUE;
}

}  // namespace shell::gtk
