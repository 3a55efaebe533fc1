# Run by cpack once the files are staged and before they are packed: writes the kind
# of package into the staged executable. The build tree's executable stays unmarked.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(executable "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_BRIVANE_EXECUTABLE}")
if(NOT EXISTS "${executable}")
  message(FATAL_ERROR "package kind: no staged executable at ${executable}")
endif()
execute_process(
  COMMAND "${CPACK_BRIVANE_PYTHON}" "${CPACK_BRIVANE_MARK_SCRIPT}" "${executable}" DEB
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "package kind: marking ${executable} failed")
endif()
