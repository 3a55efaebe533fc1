// The one way out for an error the process cannot live with: the message goes to
// standard error and the process aborts at once, with no unwinding and no clean-up.
#pragma once

#include <string_view>

namespace shell {

[[noreturn]] void fatal(std::string_view message);

}  // namespace shell
