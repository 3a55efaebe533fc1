// A top-level window holding one web view: the GTK side of a WindowTarget.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/result.hpp"
#include "shell/core/window.hpp"
#include "shell/core/window_handle.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace shell::gtk {

struct WebViewSetup {
  WebKitWebContext* context = nullptr;
  GdkPixbuf* icon = nullptr;               // may be null
  std::vector<std::string> shell_scripts;  // shell world, top frame
  // Called for each message on the native channel: the JSON value, the web view's
  // current URI, and the reply to answer.
  std::function<void(GtkWindow*, WebKitWebView*, JSCValue*, WebKitScriptMessageReply*)> on_message;
  std::function<void(GtkApplicationWindow*, WebKitWebView*)> on_created;  // menu actions
  std::function<void(const std::string& label)> on_page_committed;        // a new document
};

class WebWindow final : public WindowTarget {
 public:
  // Builds and shows the window. `on_destroyed` runs when GTK destroys it.
  static Result<std::unique_ptr<WebWindow>> create(GtkApplication* app,
                                                   const WindowDescription& description,
                                                   const WebViewSetup& setup,
                                                   std::shared_ptr<WindowChannel> channel,
                                                   std::function<void(WebWindow*)> on_destroyed);
  ~WebWindow() override;

  void navigate(const url::Url& target) override;
  void focus() override;
  // Hands an event to the shown document's subscriptions (main world).
  void deliver_event(const std::string& detail_json);

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const std::string& label() const { return label_; }
  const std::shared_ptr<WindowChannel>& channel() const { return channel_; }

 private:
  WebWindow() = default;
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);

  std::string label_;
  GtkWindow* window_ = nullptr;    // owned by GTK (top-level)
  WebKitWebView* view_ = nullptr;  // owned by the window
  GObjectPtr<WebKitUserContentManager> content_;
  NavigationCallback on_navigation_;
  WebViewSetup setup_;
  std::shared_ptr<WindowChannel> channel_;
  std::function<void(WebWindow*)> on_destroyed_;
};

}  // namespace shell::gtk
