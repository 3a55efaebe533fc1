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

// Before any web process exists. An error, naming what is missing and the way out,
// when the sandbox cannot be made and the user did not opt out of it.
Result<void> confine_web_content(WebKitWebContext* context, SandboxProbe& probe);

void harden_web_view(WebKitWebView* view);

// Where the media framework's plug-in registry goes. WebKit's sandbox binds the
// folder that holds the registry into every web process, read-write, and with the
// framework's default location ($XDG_CACHE_HOME/gstreamer-1.0/) it takes that
// folder's parent: the user's whole cache folder, every other program's included. Here it is `cache_dir`/gstreamer-1.0/, of the
// application's own cache. A registry the user names (GST_REGISTRY) stays. Call it
// before any other thread reads the environment; make the folder
// (media_registry_folder) before the first web process.
void keep_media_registry_in(const std::string& cache_dir);
std::string media_registry_folder(const std::string& cache_dir);

}  // namespace gtk
}  // namespace shell
