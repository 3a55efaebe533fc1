// WebKit's confinement of web content, applied: the content processes' sandbox on the
// context, TLS failures fatal, and the hardened settings on each view.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "shell/core/result.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell {
namespace gtk {

// Tries to make the namespaces WebKit's sandbox makes, around a program that does
// nothing. Started as early as the process can, so that it runs while the toolkit
// comes up; its answer is waited for only before the web context is used.
class SandboxProbe {
 public:
  SandboxProbe();
  SandboxProbe(const SandboxProbe&) = delete;
  SandboxProbe& operator=(const SandboxProbe&) = delete;

  // Why the sandbox cannot be made here, or nullopt when it can. Waits.
  std::optional<std::string> failure();

 private:
  glib::GObjectPtr<GSubprocess> process_;
  std::optional<std::string> failure_;
  bool done_ = false;
};

// What the web processes keep between runs, in the application's own cache folder
// (`cache_dir`) rather than in the user's, which every program shares:
// - the media framework's plug-in registry. WebKit's sandbox binds the folder that
//   holds it into every web process, read-write, and with the framework's default
//   location ($XDG_CACHE_HOME/gstreamer-1.0/) it takes that folder's parent: the
//   user's whole cache folder, every other program's included;
// - the GPU driver's compiled shaders (Mesa's disk cache), which the web process
//   would otherwise write into the user's cache folder, or, confined, lose at exit.
// A location the user names (GST_REGISTRY, MESA_SHADER_CACHE_DIR) stays.
struct WebProcessCaches {
  std::string media_registry;  // its folder
  std::string shaders;
};
WebProcessCaches web_process_caches(const std::string& cache_dir);
// Points the web processes at them. Before any other thread reads the environment.
void use_web_process_caches(const WebProcessCaches& caches);

// Before any web process exists, with the folders of `caches` made. An error, naming
// what is missing and the way out, when the sandbox cannot be made and the user did
// not opt out of it.
Result<void> confine_web_content(WebKitWebContext* context, SandboxProbe& probe,
                                 const WebProcessCaches& caches);

void harden_web_view(WebKitWebView* view);

// A web context over `manager` whose web processes are ended when their memory reaches
// web_process_memory()'s bound (the memory pressure settings take effect only when the
// context is made). Owned by the caller.
WebKitWebContext* new_bounded_web_context(WebKitWebsiteDataManager* manager);

}  // namespace gtk
}  // namespace shell
