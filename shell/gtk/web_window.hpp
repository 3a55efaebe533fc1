// A top-level window holding one web view: the GTK side of a shell::WindowTarget.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/navigation.hpp"
#include "shell/core/page_channel.hpp"
#include "shell/core/result.hpp"
#include "shell/core/shown_document.hpp"
#include "shell/core/window.hpp"
#include "shell/core/window_duties.hpp"
#include "shell/core/window_handle.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/closing.hpp"
#include "shell/gtk/page_comforts.hpp"
#include "shell/gtk/page_printing.hpp"
#include "shell/gtk/page_recovery.hpp"
#include "shell/gtk/window_host.hpp"
#include "shell/gtk/window_state.hpp"

namespace shell::gtk {

// Without a compositing manager, X keeps no copy of the part of a window that another
// one (a menu, a dialog) covers, and asks the application to draw it again once
// uncovered. WebKit's DMA-BUF renderer draws the page only as new frames come from the
// web process, so that part stayed the window's grey until the page changed or the
// pointer moved. On such a display WebKit's other renderer, which draws its last frame
// again, is chosen. WebKit reads the choice once, early: this runs before the
// application object is made. Composited X11 and Wayland keep the DMA-BUF renderer.
void choose_renderer_for_display();

struct WebViewSetup {
  WebKitWebContext* context = nullptr;
  GdkPixbuf* icon = nullptr;               // may be null; when the theme has no icon_name
  std::string icon_name;                   // the installed icon theme's name for the window
  std::string product_name;                // names the application on its error page
  page_channel::Names channel;
  std::string local_scheme;                // the local pages' scheme
  std::vector<std::string> shell_scripts;  // shell world, top frame
};

class WebWindow final : public WindowTarget, private WindowDuties {
 public:
  // Builds and shows the window; what it tells or asks the application goes to `host`.
  static Result<std::unique_ptr<WebWindow>> create(GtkApplication* app,
                                                   const WindowDescription& description,
                                                   const WebViewSetup& setup, WindowHost& host,
                                                   std::shared_ptr<WindowChannel> channel);
  ~WebWindow() override;

  void navigate(const url::Url& target) override;
  void hand_back(const url::Url& target) override;
  void focus() override;
  // Brings the window forward, un-minimising it: the desktop launched the application again.
  void present();
  // Hands an event to the shown document's subscriptions (main world).
  void deliver_event(const std::string& detail_json);
  // The session asks the application to end: closes as Quit does, the downloads ended
  // without a question, the page's question bounded.
  void end_requested() {
    if (closing_) closing_->end_requested();
  }
  // Tells the user something in the window, over the page.
  void show_notice(const std::string& text) {
    if (comforts_ && window_ != nullptr) comforts_->show_notice(text);
  }

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const std::string& label() const { return label_; }
  const std::string& own_origin() const { return own_origin_; }
  const std::shared_ptr<WindowChannel>& channel() const { return channel_; }
  const ShownDocument& shown() const { return shown_; }
  // Null once GTK has destroyed the window.
  WindowState* state() { return window_ != nullptr && state_ ? &*state_ : nullptr; }

 private:
  WebWindow() = default;

  // The steps of create(), in order: the view loads before the window exists.
  Result<void> build_content_manager(const WindowDescription& description);
  Result<void> build_view();
  void connect_view_signals();
  // The duties (shell/core/window_duties.hpp), carried out on this window and view.
  void route_navigation() override;
  void route_page_messages() override;
  void route_permission_requests() override;
  void route_notifications() override;
  void offer_page_comforts() override;
  void route_page_printing() override;
  void route_keys() override;
  void route_page_recovery() override;
  void route_closing() override;
  void offer_menu_actions() override;
  Result<void> build_window(GtkApplication* app, const WindowDescription& description);
  // Once the window holds the view (offer_page_comforts).
  void view_placed();
  void show();
  // Undoes build_view when the window cannot be made.
  void drop_view();

  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, WebWindow* self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, WebWindow* self);
  static void on_destroy(GtkWidget* widget, WebWindow* self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, WebWindow* self);
  static void on_editing_focus(WebKitUserContentManager* content, JSCValue* message,
                               WebWindow* self);
  static void on_mouse_target(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers,
                              WebWindow* self);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, WebWindow* self);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, WebWindow* self);
  static gboolean on_key_release(GtkWidget* widget, GdkEventKey* event, WebWindow* self);
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, WebWindow* self);
  NavigationVerdict decide(NavigationType type, WebKitNavigationAction* action);
  // A frame's document arrives: one of another origin is noted on the document shown.
  void frame_response(WebKitResponsePolicyDecision* decision);
  void load_of_application(const std::string& uri, bool unkept);
  // Loads the shown address again: unkept when it holds a secret.
  void reload();
  // The address to load unkept instead of the engine's own load of it (a secret
  // address), which is then dropped; nothing for any other load.
  std::optional<std::string> to_load_again_unkept(WebKitNavigationAction* action);

  std::string label_;
  std::string own_origin_;
  std::string start_;  // the application's start address, empty for none
  GtkWindow* window_ = nullptr;    // owned by GTK (top-level)
  WebKitWebView* view_ = nullptr;  // owned by the window once placed
  glib::GObjectPtr<WebKitWebView> unplaced_view_;  // until then
  glib::GObjectPtr<WebKitUserContentManager> content_;
  NavigationCallback on_navigation_;
  SecretAddress holds_secret_;
  ShownDocument shown_;
  ApplicationLoad application_load_;
  GestureLaunches gestures_;
  // The key held down, whose further presses are its repeats (0: none).
  guint16 held_key_ = 0;
  WebViewSetup setup_;
  std::shared_ptr<WindowChannel> channel_;
  WindowHost* host_ = nullptr;
  std::unique_ptr<PageRecoveryView> recovery_;
  std::unique_ptr<ClosingView> closing_;
  std::unique_ptr<PageComforts> comforts_;
  std::unique_ptr<PagePrintingView> printing_;
  std::optional<GtkWindowState> state_;
  glib::SignalConnections connections_;  // last, so that it goes first
};

}  // namespace shell::gtk
