#include "shell/gtk/website_data.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "shell/core/diagnostics.hpp"

namespace shell::gtk {
namespace fs = std::filesystem;
namespace {

// WebKit's disk cache: <cache>/WebKitCache/<version>/Records/<partition>/, with
// the HTTP cache in Resource/ and the speculative-load records in SubResources/.
constexpr int kVersionDepth = 1;
constexpr int kRecordsDepth = 2;
constexpr int kPartitionDepth = 3;
constexpr const char* kSpeculativeFolder = "SubResources";
constexpr const char* kSaltFile = "salt";
constexpr const char* kCacheControl = "Cache-Control";
constexpr const char* kNoStore = "no-store";

// A plain file where WebKit would make the folder: it can then write no record
// there, whoever it runs as, and keeps every other record as before.
void refuse_speculative_records(const fs::path& partition) {
  const fs::path folder = partition / kSpeculativeFolder;
  std::error_code error;
  if (fs::is_regular_file(fs::symlink_status(folder, error))) return;
  fs::remove_all(folder, error);
  std::ofstream(folder).close();
  if (!fs::is_regular_file(fs::symlink_status(folder, error))) {
    diagnose("the speculative-load records of a cache partition could not be refused");
  }
}

// The engine names the partition that holds every first-party record after the
// SHA-1 of its cache's salt (a first-party partition's own name is empty). Made here
// with its plain file as soon as the salt is on disk, before the engine has stored
// anything, that partition can never arrive together with a records folder that a
// record is already being written into.
void prepare_first_party_partition(const fs::path& version) {
  std::ifstream in(version / kSaltFile, std::ios::binary);
  const std::string salt{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (salt.empty()) return;  // not written yet: its writer's close comes back here
  const glib::GCharPtr digest(g_compute_checksum_for_data(
      G_CHECKSUM_SHA1, reinterpret_cast<const guchar*>(salt.data()), salt.size()));
  const glib::GCharPtr name(g_ascii_strup(digest.get(), -1));
  const fs::path partition = version / "Records" / name.get();
  std::error_code error;
  fs::create_directories(partition, error);
  if (error) {
    diagnose("the first-party partition of the web engine's cache could not be made");
    return;
  }
  refuse_speculative_records(partition);
}

}  // namespace

void use_browser_caches(WebKitWebContext* context) {
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
}

void load_unkept(WebKitWebView* view, const std::string& uri) {
  const glib::GObjectPtr<WebKitURIRequest> request(webkit_uri_request_new(uri.c_str()));
  // Keeps the response record, keyed by the address, off the disk; the
  // speculative-load record under the same address is SpeculativeLoadGuard's.
  soup_message_headers_replace(webkit_uri_request_get_http_headers(request.get()),
                               kCacheControl, kNoStore);
  webkit_web_view_load_request(view, request.get());
}

bool asks_unkept(WebKitURIRequest* request) {
  SoupMessageHeaders* headers =
      request != nullptr ? webkit_uri_request_get_http_headers(request) : nullptr;
  return headers != nullptr &&
         soup_message_headers_header_contains(headers, kCacheControl, kNoStore) != FALSE;
}

struct SpeculativeLoadGuard::Watch {
  SpeculativeLoadGuard* owner;
  int depth;
  glib::GObjectPtr<GFileMonitor> monitor;
  glib::SignalConnection changed;
};

SpeculativeLoadGuard::SpeculativeLoadGuard(const std::string& cache_dir) {
  const fs::path root = fs::path(cache_dir) / "WebKitCache";
  std::error_code error;
  fs::create_directory(root, error);
  watch(root, 0);
}

SpeculativeLoadGuard::~SpeculativeLoadGuard() = default;

void SpeculativeLoadGuard::watch(const fs::path& folder, int depth) {
  // Watched first, then listed: what arrives in between is seen at least once.
  const glib::GObjectPtr<GFile> file(g_file_new_for_path(folder.c_str()));
  auto entry = std::make_unique<Watch>();
  entry->owner = this;
  entry->depth = depth;
  entry->monitor.reset(g_file_monitor_directory(file.get(), G_FILE_MONITOR_NONE, nullptr, nullptr));
  if (!entry->monitor) {
    diagnose("a folder of the web engine's cache cannot be watched");
    return;
  }
  entry->changed = glib::connect_signal(entry->monitor.get(), "changed", on_changed, entry.get());
  watches_.push_back(std::move(entry));
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    arrived(it->path(), depth + 1);
  }
}

void SpeculativeLoadGuard::arrived(const fs::path& entry, int depth) {
  if (depth == kRecordsDepth && entry.filename() == kSaltFile) {
    prepare_first_party_partition(entry.parent_path());
    return;
  }
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(entry, error))) return;
  if (depth == kVersionDepth) {
    watch(entry, depth);
  } else if (depth == kRecordsDepth && entry.filename() == "Records") {
    watch(entry, depth);
  } else if (depth == kPartitionDepth) {
    refuse_speculative_records(entry);
    // Watched too: should the engine ever take the plain file away and make its
    // folder after all, the folder goes again as soon as it is seen.
    watch(entry, depth);
  } else if (depth == kPartitionDepth + 1 && entry.filename() == kSpeculativeFolder) {
    refuse_speculative_records(entry.parent_path());
  }
}

void SpeculativeLoadGuard::on_changed(GFileMonitor*, GFile* file, GFile*, GFileMonitorEvent event,
                                      Watch* watch) {
  const glib::GCharPtr path(g_file_get_path(file));
  if (!path) return;
  const fs::path entry(path.get());
  if (event == G_FILE_MONITOR_EVENT_CREATED ||
      (event == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT && watch->depth == kVersionDepth &&
       entry.filename() == kSaltFile)) {
    watch->owner->arrived(entry, watch->depth + 1);
  } else if (event == G_FILE_MONITOR_EVENT_DELETED && watch->depth == kPartitionDepth &&
             entry.filename() == kSpeculativeFolder) {
    // The plain file is gone: put it back before a record can be written.
    refuse_speculative_records(entry.parent_path());
  }
}

}  // namespace shell::gtk
