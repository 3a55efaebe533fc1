#include "shell/core/history_guard.hpp"

#include "shell/core/page_set.hpp"
#include "url/url.hpp"

namespace shell {
namespace {

bool of_local_scheme(std::string_view text) {
  const auto parsed = url::parse(text);
  return parsed && parsed->scheme() == kLocalPageScheme;
}

}  // namespace

bool history_step_allowed(std::string_view shown, std::string_view target) {
  return !of_local_scheme(target) || of_local_scheme(shown);
}

}  // namespace shell
