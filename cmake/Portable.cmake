# The portable code (url/, shell/core/, shell/plugins/, src/, config/) may not name a
# call only Linux has; the few that differ between systems are in the platform seam,
# shell/core/platform.cpp, in a Linux form and a POSIX form.
#
# brivane_portable(<target>...) reads cmake/posix_only.hpp before each of the targets'
# C++ sources, which turns every Linux-only name into a compile error in every build;
# brivane_portable(SOURCES <file>...) does it for these C++ sources, for the targets
# of the calling directory. tests/portable/check_sources.py checks that every portable
# source gets it.
set(BRIVANE_POSIX_ONLY
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/posix_only.hpp>")
function(brivane_portable)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  foreach(target IN LISTS ARG_UNPARSED_ARGUMENTS)
    target_compile_options(${target} PRIVATE "${BRIVANE_POSIX_ONLY}")
  endforeach()
  if(ARG_SOURCES)
    set_property(SOURCE ${ARG_SOURCES} PROPERTY COMPILE_OPTIONS
                 -include ${PROJECT_SOURCE_DIR}/cmake/posix_only.hpp)
  endif()
endfunction()
