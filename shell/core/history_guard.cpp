#include "shell/core/history_guard.hpp"

#include "shell/core/page_set.hpp"
#include "shell/core/permissions.hpp"
#include "url/url.hpp"

namespace shell {
namespace {

bool of_scheme(std::string_view text, std::string_view scheme) {
  const auto parsed = url::parse(text);
  return parsed && parsed->scheme() == scheme;
}

}  // namespace

// Every address of the local scheme is guarded, whatever its host; only a local
// page itself may step to one.
bool history_step_allowed(std::string_view shown, std::string_view target,
                          std::string_view local_scheme) {
  return !of_scheme(target, local_scheme) || is_local_page_url(shown, local_scheme);
}

}  // namespace shell
