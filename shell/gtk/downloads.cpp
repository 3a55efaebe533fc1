/*
 * Follows the web context's downloads from start to end and carries out what the core decides
 * about them. on_started makes a Transfer that holds the download and its signal connections,
 * on_decide_destination gets the path to write from the core, and on_finished removes the
 * transfer. While progress_ has rows, refresh runs on a timer and passes the same state to the
 * bars, the launcher entry and the host. Notices pass through send, which may hold them back for a
 * summary, and carry a sealed file name that file_to_open checks when one of their actions comes
 * back.
 */
#include "shell/gtk/downloads.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/core/diagnostics.hpp"
#include "shell/core/platform.hpp"
#include "shell/core/stored_file.hpp"

namespace shell::gtk {
namespace {

using glib::GCharPtr;
using glib::GObjectPtr;
using glib::retain;

constexpr const char* kOpenAction = "download-open";
constexpr const char* kRevealAction = "download-reveal";
// Often enough that the count visibly moves, rarely enough to cost nothing.
constexpr guint kRefreshMs = 500;
// What docks and task bars listen to for an application's progress and count.
constexpr const char* kLauncherInterface = "com.canonical.Unity.LauncherEntry";
// The program WebKit loads and downloads in.
constexpr const char* kNetworkProcess = "WebKitNetworkProcess";

// A notification names an application action with the "app." prefix, while add_action registers it
// without: "app.download-open" reaches "download-open".
std::string action_name(NoticeAction action) {
  switch (action) {
    case NoticeAction::kOpen:
      return std::string("app.") + kOpenAction;
    case NoticeAction::kShowInFolder:
      return std::string("app.") + kRevealAction;
  }
  return {};
}

std::optional<std::string> text_or_none(const char* text) {
  // Keeps a missing text apart from an empty one.
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

DownloadFolders desktop_folders() {
  const char* home = g_get_home_dir();
  const char* named = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // A folder the desktop does not name is passed on as an empty string.
  return {named != nullptr ? named : "", home != nullptr ? home : ""};
}

// A notice's actions name its file and the file's seal, a keyed hash under a key only
// the user can read. Any program on the session bus may call the application's actions,
// and the application may be started for one after the run that saved the file has
// ended: a seal that matches shows that this application's notice names the file.
constexpr const char* kNoticeTarget = "(ss)";  // the file, its seal
constexpr gsize kSealKeyBytes = 32;

GObjectPtr<GSimpleAction> add_action(GApplication* app, const char* name) {
  // The declared type makes GIO refuse an activation whose target has another shape. The action
  // map takes its own reference; the one returned is for connecting the signal.
  GObjectPtr<GSimpleAction> action(g_simple_action_new(name, G_VARIANT_TYPE(kNoticeTarget)));
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
  return action;
}

bool is_key(std::string_view text) {
  // 32 bytes make 64 digits. Only lower case passes, so make_seal_key has to write its digits that
  // way or its own key would be rejected on the next read.
  return text.size() == 2 * kSealKeyBytes &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Only a regular file is read: a FIFO put there would hold the main loop for ever.
std::string read_seal_key(const std::string& file) {
  auto text = read_stored_file(file);
  // A file that cannot be read, is absent or holds something other than a key gives the same empty
  // answer, which seal takes as having no key.
  if (!text || !text.value()) return {};
  return is_key(*text.value()) ? *text.value() : std::string();
}

std::string make_seal_key(const std::string& file) {
  unsigned char bytes[kSealKeyBytes];
  std::FILE* source = std::fopen("/dev/urandom", "rb");
  if (source == nullptr) return {};
  // A short read gives no key at all, rather than one that is partly uninitialised memory.
  const bool read = std::fread(bytes, 1, sizeof bytes, source) == sizeof bytes;
  std::fclose(source);
  if (!read) return {};
  std::string key;
  for (const unsigned char byte : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // High half first, so the byte 0x3f becomes "3f".
    key += kDigits[byte >> 4];
    key += kDigits[byte & 0xf];
  }
  // Written whole, readable by the user alone.
  if (!write_file_atomically(file, key)) {
    // A key that could not be stored is not used either: a later run could not check the seals
    // made with it.
    diagnose("downloads: the notices' key could not be written");
    return {};
  }
  return key;
}

// Compares without stopping at the first difference.
bool same_seal(std::string_view a, std::string_view b) {
  // Two empty seals do not match. seal answers an empty string when there is no key, and an empty
  // seal in a target would otherwise pass.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char differ = 0;
  // Differing bits pile up in `differ`: "ab" against "ac" leaves 0x62 ^ 0x63 = 1, and later equal
  // characters cannot clear it.
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

}  // namespace

// `seal_key` is the path of the key's file, not the key itself, which is read when a seal is first
// needed.
Downloads::Downloads(GApplication* app, WebKitWebContext* context, std::string workspace_prefix,
                     std::string seal_key, const ViewRegistry& views, DownloadsHost& host)
    : app_(app),
      seal_key_file_(std::move(seal_key)),
      core_(std::move(workspace_prefix)),
      registry_(views),
      host_(host),
      open_action_(add_action(app, kOpenAction)),
      reveal_action_(add_action(app, kRevealAction)) {
  connections_.add(glib::connect_signal(open_action_.get(), "activate", on_open, this));
  connections_.add(glib::connect_signal(reveal_action_.get(), "activate", on_reveal, this));
  connections_.add(glib::connect_signal(context, "download-started", on_started, this));
  // Runs while transfers_ is still empty, so no workspace of a download followed here can be among
  // those removed.
  core_.remove_left_workspaces(desktop_folders());
}

Downloads::~Downloads() {
  // A download the application ends with leaves no partial file.
  core_.abandon_all();
  // Nothing is left on the launcher entry of an application that is gone.
  if (launcher_shown_ && launcher_shown_->visible) send_launcher({});
}

GtkWidget* Downloads::new_bar() {
  // The Bar is owned by bars_ under its widget and lives until that widget is destroyed. Both
  // callbacks point back here, the cancel one through `this` and the destroy one through the Bar.
  auto bar = std::make_unique<Bar>();
  bar->owner = this;
  bar->bar = std::make_unique<DownloadBar>([this](DownloadProgress::Id id) { cancel(id); });
  GtkWidget* widget = bar->bar->widget();
  bar->destroyed = glib::connect_signal(widget, "destroy", on_bar_destroyed, bar.get());
  // Filled at once, so that a window opened in the middle of a download shows it without waiting
  // for the next tick.
  bar->bar->show(progress_.rows(DownloadProgress::Clock::now()));
  bars_[widget] = std::move(bar);
  return widget;
}

// Erasing deletes `bar` together with the connection this call came through, so nothing may use it
// afterwards.
void Downloads::on_bar_destroyed(GtkWidget* widget, Bar* bar) { bar->owner->bars_.erase(widget); }

void Downloads::cancel(shell::Downloads::Id id) {
  // One whose process has gone ends here instead: WebKit would crash on its cancel.
  end_orphans();
  auto found = transfers_.find(id);
  // Looked up after end_orphans, which may just have erased this very id.
  if (found == transfers_.end()) return;
  // The core is told first, so that it already knows of the cancel when the engine reports the
  // download as failed.
  core_.cancelled(id);
  // "failed" and "finished" follow, which remove the workspace and the row.
  const GObjectPtr<WebKitDownload> download = retain(found->second->download.get());
  // The extra reference keeps the download alive through this call even if a handler erases its
  // transfer meanwhile.
  webkit_download_cancel(download.get());
}

void Downloads::cancel_all() {
  // The ids are copied because cancel can erase entries from transfers_, which would upset a loop
  // running over the map.
  std::vector<shell::Downloads::Id> ids;
  for (const auto& [id, transfer] : transfers_) ids.push_back(id);
  for (const auto id : ids) cancel(id);
}

void Downloads::ended(shell::Downloads::Id id) {
  progress_.ended(id);
  refresh();
}

void Downloads::end_orphans() {
  std::vector<shell::Downloads::Id> orphaned;
  for (const auto& [id, transfer] : transfers_) {
    // The processes noted when the download started. One survivor is enough to keep it: with 410
    // gone and 412 running it stays, with both gone it is an orphan. An empty list proves nothing,
    // so such a download is left alone.
    const auto& carriers = transfer->carriers;
    if (!carriers.empty() &&
        std::none_of(carriers.begin(), carriers.end(), platform::process_running)) {
      orphaned.push_back(id);
    }
  }
  for (const auto id : orphaned) {
    auto found = transfers_.find(id);
    // Its signals go; the download itself is kept, untouched, until the end.
    orphans_.push_back(std::move(found->second->download));
    // Destroys the transfer and its signal connections. The download was moved out just before, so
    // it is not released with them.
    transfers_.erase(found);
    if (auto notice = core_.carrier_gone(id)) send(*notice);
    progress_.ended(id);
  }
}

void Downloads::refresh() {
  // Comes first so that the loop below asks nothing of a download whose process has gone, and the
  // rows shown no longer include it.
  end_orphans();
  for (const auto& [id, transfer] : transfers_) {
    WebKitURIResponse* response = webkit_download_get_response(transfer->download.get());
    // 0 stands for a size that is not known, as before a response has arrived.
    const guint64 expected =
        response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
    progress_.received(id, webkit_download_get_received_data_length(transfer->download.get()),
                       expected);
  }
  const auto rows = progress_.rows(DownloadProgress::Clock::now());
  for (const auto& [widget, bar] : bars_) bar->bar->show(rows);
  const DownloadProgress::Launcher launcher = progress_.launcher();
  // Nothing has been shown at the first refresh, so that one sends whatever the state is; later
  // ones send on a change.
  if (!launcher_shown_ || *launcher_shown_ != launcher) send_launcher(launcher);
  if (running() != running_told_) {
    // Recorded before the host is called, so a refresh made from inside that call does not report
    // the same change again.
    running_told_ = running();
    host_.downloads_running_changed(running_told_);
  }
  // The timer calls this method, which stops it once no rows are left and starts it if it is not
  // yet running. A caller that changes progress_ therefore needs just one call to refresh.
  if (progress_.empty()) {
    tick_.stop();
  } else if (!tick_.running()) {
    tick_.start_ms(kRefreshMs, [this] { refresh(); });
  }
}

void Downloads::send_launcher(const DownloadProgress::Launcher& launcher) {
  // Recorded even if there is no bus to send on, so the same state is not tried again at each
  // tick.
  launcher_shown_ = launcher;
  GDBusConnection* bus = g_application_get_dbus_connection(app_);
  const char* path = g_application_get_dbus_object_path(app_);
  const char* id = g_application_get_application_id(app_);
  if (bus == nullptr || path == nullptr || id == nullptr) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "progress", g_variant_new_double(launcher.progress));
  g_variant_builder_add(&properties, "{sv}", "progress-visible",
                        g_variant_new_boolean(launcher.visible ? TRUE : FALSE));
  g_variant_builder_add(&properties, "{sv}", "count",
                        g_variant_new_int64(static_cast<gint64>(launcher.count)));
  g_variant_builder_add(&properties, "{sv}", "count-visible",
                        g_variant_new_boolean(launcher.visible ? TRUE : FALSE));
  const std::string app_uri = launcher_app_uri(id);
  GError* error = nullptr;
  // A null destination broadcasts the signal to whoever listens. g_variant_new uses up the builder
  // and the call takes the floating tuple, so neither is released here.
  if (!g_dbus_connection_emit_signal(bus, nullptr, path, kLauncherInterface, "Update",
                                     g_variant_new("(sa{sv})", app_uri.c_str(), &properties),
                                     &error)) {
    diagnose("the launcher entry could not be updated");
    glib::GErrorPtr owned(error);
  }
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, Downloads* self) {
  auto transfer = std::make_unique<Transfer>();
  transfer->owner = self;
  transfer->id = self->core_.started();
  // The one save_to has just asked for.
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  // Matched by URI, so a different download that starts in between gets no chosen path and leaves
  // the choice waiting for its own.
  if (self->choice_ && uri != nullptr && self->choice_->uri == uri) {
    transfer->chosen = std::move(self->choice_->path);
    transfer->replace = self->choice_->replace;
    self->choice_.reset();
  }
  // Taken now, while the process is there to be found; end_orphans later checks this list.
  transfer->carriers = platform::child_processes(kNetworkProcess);
  // The handlers are given this address. Moving the unique_ptr into the map does not move the
  // Transfer, so it stays valid until the entry is erased, which also disconnects them.
  Transfer* raw = transfer.get();
  raw->download = retain(download);
  raw->connections.add(
      glib::connect_signal(download, "decide-destination", on_decide_destination, raw));
  raw->connections.add(glib::connect_signal(download, "failed", on_failed, raw));
  raw->connections.add(glib::connect_signal(download, "finished", on_finished, raw));
  self->transfers_.emplace(raw->id, std::move(transfer));
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                          Transfer* transfer) {
  Downloads* self = transfer->owner;
  WebKitWebView* view = webkit_download_get_web_view(download);
  WebKitURIRequest* request = webkit_download_get_request(download);
  DownloadSource source;
  // A download need not belong to a view; the source then has neither origin nor page for the core
  // to judge by.
  if (view != nullptr) {
    source.own_origin = self->registry_.own_origin(view);
    // The document shown started it, even while a load (maybe this one) is under way.
    source.page = self->registry_.shown_document(view).committed();
  }
  if (request != nullptr) source.resource = text_or_none(webkit_uri_request_get_uri(request));
  const DownloadFolders folders = desktop_folders();
  // A path picked in the save dialog takes the place of the engine's suggested name and the
  // desktop's folders, and brings the user's answer about replacing with it.
  auto destination =
      transfer->chosen
          ? self->core_.chosen_destination(transfer->id, source, *transfer->chosen,
                                           transfer->replace)
          : self->core_.decide_destination(transfer->id, source,
                                           suggested != nullptr ? suggested : "", folders);
  if (destination.notice) self->send(*destination.notice);
  // The core gave no place to write. TRUE says the signal was dealt with, so WebKit does not
  // choose a destination itself. progress_.started has not been called, so no row was made.
  if (!destination.write_to) {
    webkit_download_cancel(download);
    return TRUE;
  }
  const GCharPtr uri(g_filename_to_uri(destination.write_to->c_str(), nullptr, nullptr));
  // Replacing is the core's concern: `replace` went to chosen_destination, and WebKit may not
  // overwrite a file at the path it is given, whatever the user chose.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  // The row begins here, once there is a destination, and the refresh below shows it and starts
  // the timer if needed.
  self->progress_.started(transfer->id, self->core_.name(transfer->id),
                          DownloadProgress::Clock::now());
  self->refresh();
  return TRUE;
}

void Downloads::save_to(WebKitWebView* view, const std::string& uri, const std::string& path,
                        bool replace) {
  // Set before the download is requested, so that it is in place whenever on_started runs.
  choice_ = Choice{uri, path, replace};
  // WebKit tells of the download's start later, on the context: it is taken there.
  const GObjectPtr<WebKitDownload> download(webkit_web_view_download_uri(view, uri.c_str()));
}

void Downloads::on_failed(WebKitDownload*, GError* error, Transfer* transfer) {
  const char* reason = error != nullptr && error->message != nullptr ? error->message : "";
  // The transfer stays in the map, because "finished" comes after "failed" and does the removing
  // for both outcomes.
  if (auto notice = transfer->owner->core_.failed(transfer->id, reason)) {
    transfer->owner->send(*notice);
  }
}

void Downloads::on_finished(WebKitDownload*, Transfer* transfer) {
  Downloads* self = transfer->owner;
  // Copied because `transfer` is deleted by the erase below, while the id is still needed for the
  // row.
  const shell::Downloads::Id id = transfer->id;
  if (auto notice = self->core_.finished(id)) self->send(*notice);
  self->transfers_.erase(id);  // the handlers go with it: nothing follows "finished"
  self->ended(id);
}

void Downloads::send(const DownloadNotice& notice) {
  auto answer = notices_.due(notice);
  if (answer.send) deliver(*answer.send);
  if (answer.summary_after) {
    // Rounded up so the summary is not asked for too early: 1500.2 ms becomes 1501.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*answer.summary_after);
    summary_.start_ms(static_cast<guint>(ms.count()), [this] { deliver(notices_.summary()); });
  }
}

void Downloads::deliver(const DownloadNotice& notice) {
  GObjectPtr<GNotification> notification(g_notification_new(notice.title.c_str()));
  g_notification_set_body(notification.get(), notice.body.c_str());
  if (!notice.file.empty()) {
    // Delivering may create the key if there is none. If that fails the seal is empty and the
    // notice still goes out, but its file will not count as vouched for.
    const std::string sealed = seal(notice.file, true);
    // Sunk into a full reference because the default action and the buttons share this target; a
    // floating one would be consumed by the first of them.
    const glib::GVariantPtr target(
        g_variant_ref_sink(g_variant_new(kNoticeTarget, notice.file.c_str(), sealed.c_str())));
    if (notice.default_action) {
      g_notification_set_default_action_and_target_value(
          notification.get(), action_name(*notice.default_action).c_str(), target.get());
    }
    for (const auto& [action, label] : notice.buttons) {
      g_notification_add_button_with_target_value(notification.get(), label.c_str(),
                                                  action_name(action).c_str(), target.get());
    }
  }
  // A notification sent under an id already in use replaces the earlier one.
  g_application_send_notification(app_, notice.id.c_str(), notification.get());
}

std::string Downloads::seal(const std::string& path, bool make_key) {
  // The key is loaded once and then kept. With `make_key` false, as when a seal is checked, no key
  // is created, since no existing seal could match a new one. The seal covers the path's text, not
  // the file's contents.
  if (seal_key_.empty() && !seal_key_file_.empty()) {
    seal_key_ = read_seal_key(seal_key_file_);
    if (seal_key_.empty() && make_key) seal_key_ = make_seal_key(seal_key_file_);
  }
  if (seal_key_.empty()) return {};
  const GCharPtr hmac(g_compute_hmac_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(seal_key_.data()), seal_key_.size(),
      reinterpret_cast<const guchar*>(path.data()), path.size()));
  return hmac ? std::string(hmac.get()) : std::string();
}

std::optional<std::string> Downloads::file_to_open(GVariant* target) {
  // The type is checked before unpacking, because g_variant_get requires the value to fit its
  // format. The strings it yields are borrowed from `target`, hence the copy into `path`.
  if (target == nullptr || !g_variant_is_of_type(target, G_VARIANT_TYPE(kNoticeTarget))) {
    return std::nullopt;
  }
  const gchar* file = nullptr;
  const gchar* sealed = nullptr;
  g_variant_get(target, "(&s&s)", &file, &sealed);
  const std::string path = file;
  const bool vouched = same_seal(sealed, seal(path, false));
  // A matching seal does not open the file by itself: it is one of the two things the core weighs,
  // beside the path.
  if (!core_.may_open(path, vouched)) return std::nullopt;
  return path;
}

void Downloads::on_open(GSimpleAction*, GVariant* target, Downloads* self) {
  if (auto file = self->file_to_open(target)) self->host_.open_saved_file(*file);
}

void Downloads::on_reveal(GSimpleAction*, GVariant* target, Downloads* self) {
  if (auto file = self->file_to_open(target)) self->host_.show_saved_file(*file);
}

}  // namespace shell::gtk
