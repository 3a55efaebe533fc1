// How the web engine's content processes are confined: whether the sandbox is on,
// what the user is told when it cannot be, and the engine settings a shell without
// developer tools keeps closed. Decided here; the backend applies it.
#pragma once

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

}  // namespace shell
