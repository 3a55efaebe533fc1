#include "shell/gtk/downloads.hpp"

#include <glib/gstdio.h>

#include <memory>

#include "shell/core/download_name.hpp"
#include "shell/core/origin.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {
namespace {

using glib::GCharPtr;
using glib::GObjectPtr;

constexpr const char* kOpenAction = "download-open";
constexpr const char* kRevealAction = "download-reveal";

// The user's download folder, made when the desktop names one that is missing; the
// home folder when it names none or it cannot be made.
std::string download_folder() {
  const char* named = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (named != nullptr && *named != '\0') {
    if (g_mkdir_with_parents(named, 0755) == 0 && g_file_test(named, G_FILE_TEST_IS_DIR)) {
      return named;
    }
  }
  return g_get_home_dir();
}

std::string base_name(const std::string& path) {
  GCharPtr name(g_path_get_basename(path.c_str()));
  return name.get();
}

}  // namespace

struct Downloads::Transfer {
  Downloads* owner = nullptr;
  std::string folder;
  std::string workspace;  // empty until a destination is set
  std::string name;
  bool refused = false;
  bool failed = false;
};

Downloads::Downloads(GApplication* app, WebKitWebContext* context, OwnOrigin own_origin,
                     Reveal reveal)
    : app_(app), context_(context), own_origin_(std::move(own_origin)), reveal_(std::move(reveal)) {
  const GActionEntry actions[] = {
      {kOpenAction, on_open, "s", nullptr, nullptr, {}},
      {kRevealAction, on_reveal, "s", nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(app_), actions, G_N_ELEMENTS(actions), this);
  g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
}

Downloads::~Downloads() {
  g_signal_handlers_disconnect_by_data(context_, this);
  g_action_map_remove_action(G_ACTION_MAP(app_), kOpenAction);
  g_action_map_remove_action(G_ACTION_MAP(app_), kRevealAction);
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* transfer = new Transfer();
  transfer->owner = static_cast<Downloads*>(data);
  // The transfer lives as long as the download; its handlers are the download's own.
  g_object_set_data_full(G_OBJECT(download), "brivane-transfer", transfer,
                         [](gpointer p) { delete static_cast<Transfer*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), transfer);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), transfer);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), transfer);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, const gchar* suggested,
                                          gpointer data) {
  auto* transfer = static_cast<Transfer*>(data);
  Downloads* self = transfer->owner;
  WebKitWebView* view = webkit_download_get_web_view(download);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* page = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  const char* resource = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  const auto own = view != nullptr ? self->own_origin_(view) : std::nullopt;
  if (!own || page == nullptr || resource == nullptr || !download_allowed(page, resource, *own)) {
    transfer->refused = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  transfer->name = safe_file_name(suggested != nullptr ? suggested : "");
  transfer->folder = download_folder();
  auto workspace = make_download_workspace(transfer->folder);
  if (!workspace) {
    transfer->refused = true;  // told below, not again by "failed"
    self->notify_failed(transfer->name, workspace.error().message);
    webkit_download_cancel(download);
    return TRUE;
  }
  transfer->workspace = workspace.value();
  GCharPtr destination(
      g_build_filename(transfer->workspace.c_str(), transfer->name.c_str(), nullptr));
  GCharPtr uri(g_filename_to_uri(destination.get(), nullptr, nullptr));
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void Downloads::on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* transfer = static_cast<Transfer*>(data);
  transfer->failed = true;
  if (!transfer->workspace.empty()) remove_download_workspace(transfer->workspace);
  if (transfer->refused) return;
  transfer->owner->notify_failed(transfer->name,
                                 error != nullptr ? error->message : "the download failed");
}

void Downloads::on_finished(WebKitDownload*, gpointer data) {
  auto* transfer = static_cast<Transfer*>(data);
  if (transfer->failed || transfer->workspace.empty()) return;  // "failed" came first
  GCharPtr partial(g_build_filename(transfer->workspace.c_str(), transfer->name.c_str(), nullptr));
  auto placed = place_without_overwrite(partial.get(), transfer->folder, transfer->name);
  remove_download_workspace(transfer->workspace);
  transfer->workspace.clear();
  if (!placed) {
    transfer->owner->notify_failed(transfer->name, placed.error().message);
    return;
  }
  transfer->owner->notify_saved(placed.value());
}

void Downloads::notify_saved(const std::string& path) {
  saved_.insert(path);
  GObjectPtr<GNotification> notification(g_notification_new("Download finished"));
  g_notification_set_body(notification.get(), base_name(path).c_str());
  const glib::GVariantPtr owned_target(g_variant_ref_sink(g_variant_new_string(path.c_str())));
  GVariant* target = owned_target.get();
  const std::string open = std::string("app.") + kOpenAction;
  const std::string reveal = std::string("app.") + kRevealAction;
  g_notification_set_default_action_and_target_value(notification.get(), open.c_str(), target);
  g_notification_add_button_with_target_value(notification.get(), "Open", open.c_str(), target);
  g_notification_add_button_with_target_value(notification.get(), "Show in Folder", reveal.c_str(),
                                              target);
  const std::string id = "download-" + std::to_string(next_id_++);
  g_application_send_notification(app_, id.c_str(), notification.get());
}

void Downloads::notify_failed(const std::string& name, const std::string& reason) {
  GObjectPtr<GNotification> notification(g_notification_new("Download failed"));
  const std::string body = name.empty() ? reason : name + ": " + reason;
  g_notification_set_body(notification.get(), body.c_str());
  const std::string id = "download-" + std::to_string(next_id_++);
  g_application_send_notification(app_, id.c_str(), notification.get());
}

void Downloads::on_open(GSimpleAction*, GVariant* path, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  const std::string file = g_variant_get_string(path, nullptr);
  if (!self->saved_.contains(file) || !g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) return;
  GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  if (uri) g_app_info_launch_default_for_uri_async(uri.get(), nullptr, nullptr, nullptr, nullptr);
}

void Downloads::on_reveal(GSimpleAction*, GVariant* path, gpointer data) {
  auto* self = static_cast<Downloads*>(data);
  const std::string file = g_variant_get_string(path, nullptr);
  if (!self->saved_.contains(file) || !self->reveal_) return;
  self->reveal_(file);
}

}  // namespace shell::gtk
