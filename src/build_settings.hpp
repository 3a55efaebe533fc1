// Settings fixed when the executable is built.
#pragma once

#include <string_view>

namespace brivane {

// The web application's origin: scheme and host (and, for loopback builds, a port),
// no path and no trailing slash.
std::string_view web_origin();

// Where the main window starts: the origin, unless this build starts elsewhere.
std::string_view start_address();

}  // namespace brivane
