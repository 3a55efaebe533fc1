# The hardening flags Debian builds its packages with (dpkg-buildflags with
# hardening=+all: fortify, stack protector, stack clash and control-flow protection,
# format checks, relro, bind-now), for optimised builds. Debug builds go without:
# _FORTIFY_SOURCE needs optimisation, and the sanitizer presets are Debug builds. The
# fuzz preset turns it off: fortified calls would slip past AddressSanitizer.
option(BRIVANE_HARDENING "Build optimised configurations with Debian's hardening flags" ON)

# Whether this build's program carries the flags (the package check asks).
set(BRIVANE_HARDENED OFF)
if(BRIVANE_HARDENING AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(BRIVANE_HARDENED ON)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "BRIVANE_HARDENING needs dpkg-buildflags (package dpkg-dev)")
  endif()
  # Only the hardening part of each: optimisation, debug information and the rest
  # stay the build type's.
  set(_hardening_word "^(-D_FORTIFY_SOURCE=.*|-fstack-protector.*|-fstack-clash-protection|-fcf-protection.*|-Wformat.*|-Werror=format-security|-Wl,-z,.*)$")
  foreach(kind CPPFLAGS CXXFLAGS CFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    list(FILTER _flags INCLUDE REGEX "${_hardening_word}")
    set(BRIVANE_HARDENING_${kind} ${_flags})
  endforeach()
  add_compile_options(${BRIVANE_HARDENING_CPPFLAGS}
                      "$<$<COMPILE_LANGUAGE:CXX>:${BRIVANE_HARDENING_CXXFLAGS}>"
                      "$<$<COMPILE_LANGUAGE:C>:${BRIVANE_HARDENING_CFLAGS}>")
  add_link_options(${BRIVANE_HARDENING_LDFLAGS})
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
