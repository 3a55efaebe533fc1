// The application's diagnostics: short messages for whoever looks into a problem,
// silent unless the user's environment asks for them. A message never carries a
// token, a page's data or anything a page sent; it names what failed and why.
#pragma once

#include <functional>
#include <string_view>

namespace shell {

// Where diagnostics go; the backend installs one (the GLib log under the
// application's domain). Without one they are dropped.
using DiagnosticSink = std::function<void(std::string_view message)>;
void set_diagnostic_sink(DiagnosticSink sink);

// Writes one diagnostic message; any thread.
void diagnose(std::string_view message);

}  // namespace shell
