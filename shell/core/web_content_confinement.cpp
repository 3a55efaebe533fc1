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
              "). It needs bubblewrap (bwrap) and unprivileged user namespaces. To run "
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

}  // namespace shell
