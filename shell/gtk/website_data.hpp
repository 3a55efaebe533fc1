// What the web engine keeps on disk: the HTTP cache for every load, but nothing
// that names the hand-back's address, which carries a sign-in token.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

// The browser's caches: the disk cache, the memory cache and the back/forward
// cache, so a warm start only revalidates what the web application says to.
void use_browser_caches(WebKitWebContext* context);

// Loads `uri` in `view` with its response kept out of the disk cache.
void load_unkept(WebKitWebView* view, const std::string& uri);
// Whether `request` is one of load_unkept's.
bool asks_unkept(WebKitURIRequest* request);

// Keeps WebKit's speculative-load records off the disk. A page's record lists
// what it loaded, keyed by the page's address, so that the next visit can fetch
// it early; it is written some seconds after a load that fetched sub-resources
// from the network, `no-store` or not, and no setting turns it off. Only that
// record is refused: the HTTP cache itself stays. The first-party partition is
// made, refused, as soon as the cache's salt exists, so that no record of it can
// come before the refusal. Make it before the web context, and keep it for as
// long as the web context lives.
class SpeculativeLoadGuard {
 public:
  explicit SpeculativeLoadGuard(const std::string& cache_dir);
  ~SpeculativeLoadGuard();
  SpeculativeLoadGuard(const SpeculativeLoadGuard&) = delete;
  SpeculativeLoadGuard& operator=(const SpeculativeLoadGuard&) = delete;

 private:
  struct Watch;
  // Watches `folder`, `depth` levels below the cache's root, and handles what is
  // already in it.
  void watch(const std::filesystem::path& folder, int depth);
  void arrived(const std::filesystem::path& entry, int depth);
  static void on_changed(GFileMonitor* monitor, GFile* file, GFile* other,
                         GFileMonitorEvent event, Watch* watch);

  std::vector<std::unique_ptr<Watch>> watches_;
};

}  // namespace shell::gtk
