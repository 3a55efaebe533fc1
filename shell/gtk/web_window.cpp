#include "shell/gtk/web_window.hpp"

#include <cmath>

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "shell/core/downloads.hpp"
#include "shell/core/navigation.hpp"
#include "shell/core/origin.hpp"
#include "shell/core/page_channel.hpp"
#include "shell/core/spelling.hpp"
#include "shell/core/window.hpp"
#include "shell/gtk/key_routing.hpp"
#include "shell/gtk/web_context_hardening.hpp"
#include "shell/gtk/webkit_ptr.hpp"
#include "shell/gtk/website_data.hpp"

namespace shell::gtk {
namespace {

// The response or its headers can be missing, as for a load that is not HTTP; the disposition is
// then empty, the same as when the header was not sent.
ViewResponse view_response(WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers =
      response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* disposition =
      headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  return {
      .main_frame = webkit_response_policy_decision_is_main_frame_main_resource(decision) != FALSE,
      .type_shown = webkit_response_policy_decision_is_mime_type_supported(decision) != FALSE,
      .disposition = disposition != nullptr ? disposition : "",
  };
}

// Whether an entry of the view's history is at `address`: the current one too, which
// a step through the history has already made of its target when it is decided.
bool in_history(WebKitWebView* view, std::string_view address) {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
  if (list == nullptr) return false;
  WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list);
  const char* current_uri =
      current != nullptr ? webkit_back_forward_list_item_get_uri(current) : nullptr;
  bool found = current_uri != nullptr && address == current_uri;
  for (GList* entries : {webkit_back_forward_list_get_back_list(list),
                         webkit_back_forward_list_get_forward_list(list)}) {
    for (GList* entry = entries; entry != nullptr && !found; entry = entry->next) {
      const char* uri =
          webkit_back_forward_list_item_get_uri(WEBKIT_BACK_FORWARD_LIST_ITEM(entry->data));
      found = uri != nullptr && address == uri;
    }
    g_list_free(entries);
  }
  return found;
}

// Top frame, document start; in the page's own world when `world` is null.
void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  const UserScriptPtr script(
      world == nullptr
          ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr));
  // The manager takes its own reference, so ours may go at the end of this function. The two null
  // lists given above mean that the script is not limited to certain addresses.
  webkit_user_content_manager_add_script(content, script.get());
}

// The primary monitor, or the first one when the display names none.
GdkMonitor* main_monitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  return monitor;
}

// Without a display or a monitor the window is not moved, and its place is left to the window
// manager.
void centre(GtkWindow* window, const WindowDescription& description) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  GdkMonitor* monitor = main_monitor(display);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // With a scale of 2, a work area of 1280x690 at (0, 30) becomes a device rectangle of 2560x1380
  // at (0, 60).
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

// Whether a navigation decision is the top frame's: WebKit names no frame there. The
// request says what it loads once the network has seen it (a redirect's carries
// Sec-Fetch-Dest, which no page can set); a first request says nothing, but then the
// view's address is already the target of the top frame's load under way (the one
// asked for, or the redirect's), never a frame's.
bool is_main_frame(WebKitWebView* view, const char* target, SoupMessageHeaders* headers) {
  const char* destination =
      headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  if (destination != nullptr) return g_strcmp0(destination, "document") == 0;
  return g_strcmp0(webkit_web_view_get_uri(view), target) == 0;
}

}  // namespace

Result<std::unique_ptr<WebWindow>> WebWindow::create(GtkApplication* app,
                                                     const WindowDescription& description,
                                                     const WebViewSetup& setup,
                                                     WindowHost& host,
                                                     std::shared_ptr<WindowChannel> channel) {
  std::unique_ptr<WebWindow> self(new WebWindow());
  self->label_ = description.label;
  self->own_origin_ = description.own_origin;
  if (description.start) self->start_ = std::string(description.start->href());
  self->on_navigation_ = description.on_navigation;
  self->holds_secret_ = description.holds_secret;
  self->setup_ = setup;
  self->channel_ = std::move(channel);
  self->host_ = &host;
  if (auto built = self->build_content_manager(description); !built) return built.error();
  if (auto built = self->build_view(); !built) return built.error();
  self->connect_view_signals();
  take_on_duties_before_first_load(*self);
  // The start page's load goes out before anything else is built: WebKit starts
  // the web process and sends the request while the window, its bars and its menu
  // are made and mapped.
  self->channel_->attach(self.get());
  if (description.start) self->load_of_application(std::string(description.start->href()), false);
  if (auto built = self->build_window(app, description); !built) {
    self->drop_view();
    return built.error();
  }
  self->connections_.add(glib::connect_signal(self->window_, "destroy", on_destroy, self.get()));
  take_on_window_duties(*self);
  self->show();
  return self;
}

void choose_renderer_for_display() {
#ifdef GDK_WINDOWING_X11
  // GTK opens its display once; the application object's start-up finds it open.
  if (!gtk_init_check(nullptr, nullptr)) return;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  if (screen == nullptr || gdk_screen_is_composited(screen)) return;
  // The user's own choice of renderer stands.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
#endif
}

// The page's scripts and the channel: the application's scripts and the page end
// of the channel in the page's world, the relay and the plug-ins' scripts in the
// shell's.
Result<void> WebWindow::build_content_manager(const WindowDescription& description) {
  content_.reset(webkit_user_content_manager_new());
  for (const auto& script : description.initialization_scripts) {
    add_script(content_.get(), script, nullptr);
  }
  const page_channel::Names& channel = setup_.channel;
  add_script(content_.get(), page_channel::page_world_script(channel), nullptr);
  for (const auto& script : setup_.shell_scripts) {
    add_script(content_.get(), script, channel.script_world.c_str());
  }
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content_.get(), channel.handler.c_str(), channel.script_world.c_str())) {
    return Error{"the web view's message channel could not be registered"};
  }
  // A text field taking the focus, in every frame; its message carries nothing.
  const std::string editing = channel.handler + "-editing";
  const UserScriptPtr watch(webkit_user_script_new_for_world(
      editing_watch_script(editing).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, channel.script_world.c_str(), nullptr,
      nullptr));
  webkit_user_content_manager_add_script(content_.get(), watch.get());
  if (webkit_user_content_manager_register_script_message_handler_in_world(
          content_.get(), editing.c_str(), channel.script_world.c_str())) {
    const std::string signal = "script-message-received::" + editing;
    connections_.add(glib::connect_signal(content_.get(), signal.c_str(), on_editing_focus, this));
  }
  return success();
}

// Only makes and configures the window; it gets its content in place_view and is shown in show.
Result<void> WebWindow::build_window(GtkApplication* app, const WindowDescription& description) {
  GtkWidget* widget = gtk_application_window_new(app);
  if (widget == nullptr) return Error{"the window could not be created"};
  window_ = GTK_WINDOW(widget);
  gtk_window_set_title(window_, description.title.c_str());
  gtk_window_set_resizable(window_, description.resizable ? TRUE : FALSE);
  // Sizes are rounded to the nearest whole pixel: a width of 800.6 gives 801.
  gtk_window_set_default_size(window_, static_cast<int>(std::lround(description.inner_size.width)),
                              static_cast<int>(std::lround(description.inner_size.height)));
  // GDK reads only the fields the mask names. With a minimum and no maximum, the zeros left in
  // max_width and max_height are therefore not taken as a limit.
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
    gtk_window_set_geometry_hints(window_, nullptr, &hints, static_cast<GdkWindowHints>(hint_mask));
  }
  // GTK prefers an icon set by pixels over the theme's, so the compiled-in one is
  // only set when the theme has none: the theme's gives the desktop every size.
  if (!setup_.icon_name.empty() &&
      gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), setup_.icon_name.c_str())) {
    gtk_window_set_icon_name(window_, setup_.icon_name.c_str());
  } else if (setup_.icon != nullptr) {
    gtk_window_set_icon(window_, setup_.icon);
  }
  // Done before the window is shown, so that it is not seen to jump.
  if (description.centered) centre(window_, description);
  return success();
}

// The context and the content manager can be given to a web view only at construction, so both
// must be ready before this step.
Result<void> WebWindow::build_view() {
  GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW,           //
                                              "web-context", setup_.context,  //
                                              "user-content-manager", content_.get(), nullptr));
  if (widget == nullptr) return Error{"the web view could not be created"};
  // Held until the window takes it (place_view), so that it outlives a failure in
  // between.
  unplaced_view_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
  // A plain pointer that owns nothing: unplaced_view_ keeps the view alive at first, and the
  // window's containers do later.
  view_ = unplaced_view_.get();
  // Applied before create starts the first load, so that the start page already runs under these
  // settings.
  harden_web_view(view_);
  return success();
}

// The handlers are disconnected first, so that nothing the view emits while it is destroyed
// reaches this object. Our reference goes last, which keeps the view valid through
// gtk_widget_destroy.
void WebWindow::drop_view() {
  connections_.clear();
  gtk_widget_destroy(GTK_WIDGET(view_));
  view_ = nullptr;
  unplaced_view_.reset();
}

void WebWindow::offer_page_comforts() {
  ComfortSetup comforts{own_origin_, start_, setup_.product_name, host_};
  comforts_ = std::make_unique<PageComforts>(GTK_APPLICATION_WINDOW(window_), view_, comforts);
  if (GtkWidget* bar = host_->new_bottom_bar()) comforts_->add_below(bar);
  gtk_container_add(GTK_CONTAINER(window_), comforts_->container());
  view_placed();
}

void WebWindow::view_placed() {
  unplaced_view_.reset();  // the window holds it now
  state_.emplace(window_, view_);
}

void WebWindow::connect_view_signals() {
  connections_.add(glib::connect_signal(view_, "load-changed", on_load_changed, this));
  connections_.add(glib::connect_signal(view_, "mouse-target-changed", on_mouse_target, this));
  // Before the view hands them to the page: each press is a gesture of the user's.
  connections_.add(glib::connect_signal(view_, "button-press-event", on_button_press, this));
  connections_.add(glib::connect_signal(view_, "key-press-event", on_key_press, this));
  connections_.add(glib::connect_signal(view_, "key-release-event", on_key_release, this));
}

void WebWindow::route_navigation() {
  connections_.add(glib::connect_signal(view_, "decide-policy", on_decide_policy, this));
  connections_.add(glib::connect_signal(view_, "create", on_create, this));
}

void WebWindow::route_page_messages() {
  const std::string message_signal =
      "script-message-with-reply-received::" + setup_.channel.handler;
  connections_.add(
      glib::connect_signal(content_.get(), message_signal.c_str(), on_script_message, this));
}

void WebWindow::route_permission_requests() { host_->route_permission_requests(view_); }

void WebWindow::route_notifications() { host_->route_notifications(view_); }

void WebWindow::route_page_printing() {
  // Without a click, only the own page may print, and not while a frame of another
  // origin is in it: that frame's print() would look the same.
  printing_ = std::make_unique<PagePrintingView>(window_, view_, [this] {
    const std::string asking = shown_.asking();
    return !asking.empty() && !own_origin_.empty() && same_origin(asking, own_origin_) &&
           !shown_.holds_other_origins();
  });
}

void WebWindow::route_keys() { route_input_to_page_first(window_, view_, connections_); }

void WebWindow::route_page_recovery() {
  recovery_ = std::make_unique<PageRecoveryView>(
      view_, setup_.product_name, [this] { reload(); },
      [this](const std::string& notice) { show_notice(notice); });
}

void WebWindow::route_closing() {
  closing_ = std::make_unique<ClosingView>(window_, view_, *host_);
}

void WebWindow::offer_menu_actions() {
  host_->window_built(GTK_APPLICATION_WINDOW(window_), view_, comforts_->find_bar());
}

void WebWindow::show() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  // Puts the keyboard in the page, not in one of the bars around it.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// on_destroy has already detached the channel if the window was closed, so detach must bear being
// called twice.
WebWindow::~WebWindow() { channel_->detach(); }

// Does nothing once the window is destroyed, as view_ is null from then on.
void WebWindow::navigate(const url::Url& target) {
  if (view_ == nullptr) return;
  load_of_application(std::string(target.href()), false);
}

// Differs from navigate only in that the load goes through load_unkept.
void WebWindow::hand_back(const url::Url& target) {
  if (view_ == nullptr) return;
  load_of_application(std::string(target.href()), true);
}

void WebWindow::load_of_application(const std::string& uri, bool unkept) {
  application_load_.asked();
  if (unkept) {
    load_unkept(view_, uri);
  } else {
    webkit_web_view_load_uri(view_, uri.c_str());
  }
}

void WebWindow::reload() {
  if (view_ == nullptr) return;
  const char* shown = webkit_web_view_get_uri(view_);
  // After a crash WebKit's reload is a plain load of the address, which no decision
  // tells from a page's own (to_load_again_unkept): a secret address goes unkept here.
  if (shown != nullptr && holds_secret_ && holds_secret_(shown)) {
    load_unkept(view_, shown);
  } else {
    webkit_web_view_reload(view_);
  }
}

std::optional<std::string> WebWindow::to_load_again_unkept(WebKitNavigationAction* action) {
  if (!holds_secret_) return std::nullopt;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* target = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (target == nullptr) return std::nullopt;
  EngineLoad load;
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      load.kind = EngineLoad::Kind::kReload;
      break;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      load.kind = EngineLoad::Kind::kHistoryStep;
      break;
    default:
      load.kind = EngineLoad::Kind::kOther;
      break;
  }
  load.target = target;
  const char* shown = webkit_web_view_get_uri(view_);
  load.shown = shown != nullptr ? shown : "";
  load.error_page = recovery_ && recovery_->showing_error_page();
  load.in_history = in_history(view_, load.target);
  load.unkept = asks_unkept(request);
  if (!load_again_unkept(load, holds_secret_)) return std::nullopt;
  return std::string(load.target);  // a copy: the request goes with the decision
}

// A window that is hidden or minimised is left as it is; present is the one that restores it.
void WebWindow::focus() {
  if (window_ == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  // Focus brings a shown window forward; it does not restore a minimised one.
  if (gdk_window != nullptr && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED)) {
    return;
  }
  gtk_window_present(window_);
}

void WebWindow::present() {
  if (window_ == nullptr) return;
  // Comes first because a minimised window has to be restored before it can be brought forward.
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, WebWindow* self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const ViewResponse response = view_response(response_decision);
    if (!response.main_frame) self->frame_response(response_decision);
    // Every response but a frame's download keeps WebKit's default handling.
    if (!refused_as_frame_download(response)) return FALSE;
    webkit_policy_decision_ignore(decision);
    const char* page = webkit_web_view_get_uri(self->view_);
    self->host_->download_blocked(page != nullptr ? page : "");
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (auto unkept = self->to_load_again_unkept(action)) {
      webkit_policy_decision_ignore(decision);
      load_unkept(self->view_, *unkept);
      return TRUE;
    }
  }
  NavigationType kind = NavigationType::kOther;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    kind = NavigationType::kNewWindow;
  } else if (webkit_navigation_action_get_navigation_type(action) ==
             WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) {
    kind = NavigationType::kHistoryStep;
  }
  const NavigationVerdict verdict = self->decide(kind, action);
  if (verdict == NavigationVerdict::kProceed) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (verdict == NavigationVerdict::kHandToDesktop) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    self->host_->hand_to_desktop(webkit_uri_request_get_uri(request));
  }
  return TRUE;
}

void WebWindow::frame_response(WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const char* uri = response != nullptr ? webkit_uri_response_get_uri(response) : nullptr;
  if (uri == nullptr || own_origin_.empty() || !same_origin(uri, own_origin_)) {
    shown_.frame_of_other_origin();
  }
}

// Runs in the page's world, since the world's name is null, and that is where
// build_content_manager put the page's end of the channel. The length of -1 means a
// null-terminated script. No callback is given, so a script that fails goes unnoticed here.
void WebWindow::deliver_event(const std::string& detail_json) {
  if (view_ == nullptr) return;
  const std::string script = page_channel::delivery_script(setup_.channel, detail_json);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void WebWindow::on_editing_focus(WebKitUserContentManager*, JSCValue*, WebWindow* self) {
  self->host_->editing_near();
}

void WebWindow::on_mouse_target(WebKitWebView*, WebKitHitTestResult* hit, guint, WebWindow* self) {
  if (webkit_hit_test_result_context_is_editable(hit)) self->host_->editing_near();
}

// A failed load is followed by FINISHED, so that ends it too.
void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, WebWindow* self) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->shown_.load_started();
      return;
    case WEBKIT_LOAD_REDIRECTED:
      self->shown_.load_redirected();
      return;
    case WEBKIT_LOAD_FINISHED:
      self->shown_.load_finished();
      self->application_load_.ended();
      return;
    case WEBKIT_LOAD_COMMITTED:
      self->application_load_.committed();
      break;
  }
  const char* shown = webkit_web_view_get_uri(view);
  self->shown_.load_committed(shown != nullptr ? shown : "");
  self->host_->document_committed(self->label_);
}

// window.open and the like: the request meets the navigation policy, and no view is
// ever made for it.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, WebWindow* self) {
  (void)self->decide(NavigationType::kNewWindow, action);
  // Null tells WebKit that no view was made, so window.open returns null to the page's script.
  return nullptr;
}

NavigationVerdict WebWindow::decide(NavigationType type, WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  NavigationRequest asked;
  asked.type = type;
  if (uri != nullptr) asked.target = std::string_view(uri);
  asked.shown = shown_.committed();
  asked.local_scheme = setup_.local_scheme;
  asked.user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
  SoupMessageHeaders* headers =
      request != nullptr ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* referrer =
      headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (referrer != nullptr) asked.referrer = std::string_view(referrer);
  asked.own_origin = own_origin_;
  asked.gestures = &gestures_;
  const bool redirect = webkit_navigation_action_is_redirect(action) != FALSE;
  asked.main_frame = uri != nullptr && is_main_frame(view_, uri, headers);
  asked.other_origins_shown = shown_.holds_other_origins();
  asked.by_application = application_load_.is_own({
      .type = type,
      .main_frame = asked.main_frame,
      .redirect = redirect,
      .referrer = referrer != nullptr,
  });
  return decide_navigation(asked, on_navigation_);
}

// A double click's second press is a press of its own; GDK adds its 2BUTTON event
// besides.
gboolean WebWindow::on_button_press(GtkWidget*, GdkEventButton* event, WebWindow* self) {
  if (event->type == GDK_BUTTON_PRESS) self->gestures_.user_input();
  return GDK_EVENT_PROPAGATE;
}

gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, WebWindow* self) {
  if (event->hardware_keycode != self->held_key_) self->gestures_.user_input();
  self->held_key_ = event->hardware_keycode;
  return GDK_EVENT_PROPAGATE;
}

gboolean WebWindow::on_key_release(GtkWidget*, GdkEventKey* event, WebWindow* self) {
  if (event->hardware_keycode == self->held_key_) self->held_key_ = 0;
  return GDK_EVENT_PROPAGATE;
}

void WebWindow::on_destroy(GtkWidget*, WebWindow* self) {
  self->channel_->detach();
  self->window_ = nullptr;
  self->view_ = nullptr;
  self->host_->window_destroyed(self);  // may delete self
}

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, WebWindow* self) {
  if (self->view_ == nullptr) return FALSE;
  self->host_->page_message_received(self->window_, self->view_, value, reply);
  return TRUE;
}

}  // namespace shell::gtk
