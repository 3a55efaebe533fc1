#include "shell/core/web_content_confinement.hpp"

#include <array>

namespace shell {

bool sandbox_opted_out(const char* value) {
  return value != nullptr && std::string_view(value) != "0";
}

ConfinementPlan plan_confinement(const char* opt_out_value,
                                 const std::function<std::optional<std::string>()>& probe) {
  const std::string variable(kSandboxOptOutVariable);
  if (sandbox_opted_out(opt_out_value)) {
    return {Confinement::kUnconfinedOnRequest,
            "warning: " + variable +
                " is set: web pages run without the sandbox, with all of your rights "
                "over your files."};
  }
  const std::optional<std::string> failure = probe ? probe() : std::nullopt;
  if (!failure) return {Confinement::kSandboxed, {}};
  std::string why = failure->empty() ? std::string("it could not be created") : *failure;
  return {Confinement::kRefused,
          "the sandbox that confines web pages cannot be created on this system (" + why +
              "). It needs bubblewrap (bwrap), xdg-dbus-proxy and unprivileged user namespaces. To run "
              "without it anyway, at your own risk, set " +
              variable + "=1."};
}

std::span<const WebSetting> hardened_web_settings() {
  static constexpr std::array kSettings{
      // No inspector: a page cannot be opened up to look at or change its script.
      WebSetting{"enable-developer-extras", false},
      // file: pages get no reach into other files or other origins.
      WebSetting{"allow-file-access-from-file-urls", false},
      WebSetting{"allow-universal-access-from-file-urls", false},
      // Script reads the clipboard only through the Clipboard API and its prompt.
      WebSetting{"javascript-can-access-clipboard", false},
      // Console messages may carry page data: they stay out of the process output.
      WebSetting{"enable-write-console-messages-to-stdout", false},
      // A top frame cannot be sent to a data: URL (a classic phishing step).
      WebSetting{"allow-top-navigation-to-data-urls", false},
      // Same-origin checks stay.
      WebSetting{"disable-web-security", false},
  };
  return kSettings;
}

WebProcessMemory web_process_memory(std::uint64_t usable_bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  constexpr std::uint64_t kMost = 3072;
  constexpr std::uint64_t kLeast = 512;
  // Unknown: as for a machine of 4 GiB.
  const std::uint64_t usable_mib = usable_bytes != 0 ? usable_bytes / kMiB : 4096;
  const std::uint64_t half = usable_mib / 2;
  const std::uint64_t limit = half > kMost ? kMost : half < kLeast ? kLeast : half;
  return {static_cast<unsigned>(limit), 0.33, 0.5, 1.0, 1.0};
}

}  // namespace shell
