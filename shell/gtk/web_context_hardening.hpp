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

}  // namespace gtk
}  // namespace shell
