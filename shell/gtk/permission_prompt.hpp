// Carries out what shell/core/permission_prompt decides about the sites' web permission
// requests: WebKit's requests told to the core and answered, its prompts shown as a
// native dialog, the remembered answers kept in a file.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/core/app.hpp"
#include "shell/core/permission_prompt.hpp"
#include "shell/core/stored_file.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/attached_views.hpp"
#include "shell/gtk/owned_dialog.hpp"
#include "shell/gtk/site_permissions.hpp"

namespace shell::gtk {

class SitePermissionPrompts {
 public:
  // `store` is the file the answers are kept in, written off the main thread; an answer
  // that cannot be kept is told to the user (App::tell_user). `views` and `app` outlive
  // it.
  SitePermissionPrompts(WebKitWebContext* context, std::string store,
                  std::shared_ptr<MainDispatcher> main, const ViewRegistry& views, App& app);
  SitePermissionPrompts(const SitePermissionPrompts&) = delete;
  SitePermissionPrompts& operator=(const SitePermissionPrompts&) = delete;

  void attach(WebKitWebView* view);

  // Site Permissions…: the window of the remembered answers, over `parent` (may be null).
  void show_site_permissions(GtkWindow* parent);

 private:
  using RequestId = PermissionPrompts::RequestId;
  using WindowId = PermissionPrompts::WindowId;

  using View = AttachedViews<SitePermissionPrompts>::View;
  struct ShownPrompt {
    OwnedDialog dialog;
    glib::SignalConnection response;
  };

  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        View* attached);
  static void on_view_destroyed(WebKitWebView* view, View* attached);
  static void on_prompt_response(GtkDialog* dialog, gint response, SitePermissionPrompts* self);
  static void on_initialize_notifications(WebKitWebContext* context, SitePermissionPrompts* self);

  void carry_out(PermissionPrompts::Steps steps);
  void kept(const FileWriter::Outcome& outcome);
  void show_prompt(const PermissionPrompts::Prompt& prompt);

  const ViewRegistry& registry_;
  App& app_;
  FileWriter store_;  // before prompts_, which reads it first
  PermissionPrompts prompts_;
  // Requests not answered yet; one dropped unanswered is refused by WebKit.
  std::map<RequestId, glib::GObjectPtr<WebKitPermissionRequest>> requests_;
  AttachedViews<SitePermissionPrompts> views_;
  std::optional<ShownPrompt> prompt_;
  RequestId next_request_ = 1;
  glib::SignalConnection initialize_notifications_;
  std::unique_ptr<SitePermissionsWindow> site_permissions_;
};

}  // namespace shell::gtk
