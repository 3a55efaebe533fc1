// Steps through a window's history. A local page has grants no remote page has; a
// remote page that could step back to it would get it back, live, with them.
#pragma once

#include <string_view>

namespace shell {

// Whether a back/forward step from the page the window shows (`shown`) to `target`
// may go ahead: it may not when it leads from any page outside the local page scheme
// to a page of that scheme.
bool history_step_allowed(std::string_view shown, std::string_view target,
                          std::string_view local_scheme);

}  // namespace shell
