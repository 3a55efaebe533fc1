// How the web engine's content processes are confined: whether the sandbox is on,
// what the user is told when it cannot be, and the engine settings a shell without
// developer tools keeps closed. Decided here; the backend applies it.
#pragma once

#include <cstdint>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// The variable WebKitGTK itself reads to run its processes without the sandbox.
inline constexpr std::string_view kSandboxOptOutVariable =
    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// WebKit's reading of the variable (`value` is null when it is not set): any value
// but "0" turns its sandbox off, so the shell reads it the same way.
bool sandbox_opted_out(const char* value);

enum class Confinement {
  kSandboxed,            // the engine's sandbox is on
  kUnconfinedOnRequest,  // off, because the user set the variable
  kRefused,              // the sandbox cannot be made here: do not start
};

struct ConfinementPlan {
  Confinement confinement = Confinement::kSandboxed;
  // For standard error, written once; empty when there is nothing to say.
  std::string message;
};

// `probe` tries to make the sandbox the engine would make and answers why it could
// not (nullopt when it could). It is not run when the user opted out.
ConfinementPlan plan_confinement(const char* opt_out_value,
                                 const std::function<std::optional<std::string>()>& probe);

// A boolean setting of the web view, by its property name.
struct WebSetting {
  const char* property;
  bool value;
};

// The settings every web view gets, most of them WebKit's defaults held explicitly
// so that a change of default cannot open them.
std::span<const WebSetting> hardened_web_settings();

// How much memory a web process may take before the engine ends it, and how often it
// looks. The engine's own default is the machine's memory (at most 3 GiB) with no end
// at all: a page that runs away takes the desktop's memory. Here a web process may use
// half of the memory the application may use, at most 3 GiB and at least 512 MiB, and
// is ended once it reaches that (its page is then reloaded, with a notice, as after a
// crash). It frees what it can from a third of that on, as the engine does by default,
// and looks every second rather than every 30, since a page can take gigabytes in a
// few seconds.
struct WebProcessMemory {
  unsigned limit_mib = 0;
  double conservative_threshold = 0;  // fractions of the limit
  double strict_threshold = 0;
  double kill_threshold = 0;
  double poll_seconds = 0;
};
WebProcessMemory web_process_memory(std::uint64_t usable_bytes);

}  // namespace shell
