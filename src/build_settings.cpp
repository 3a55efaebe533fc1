/*
 * Passes on values the build sets as macros; without a start address of its own, a build uses the
 * origin.
 */
#include "src/build_settings.hpp"

#ifndef BRIVANE_WEB_ORIGIN
#error "BRIVANE_WEB_ORIGIN must be defined by the build"
#endif

namespace brivane {

std::string_view web_origin() { return BRIVANE_WEB_ORIGIN; }

std::string_view start_address() {
#ifdef BRIVANE_START_ADDRESS
  return BRIVANE_START_ADDRESS;
#else
  return BRIVANE_WEB_ORIGIN;
#endif
}

}  // namespace brivane
