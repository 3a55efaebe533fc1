# Fails when url/idna_table.inc is not what idna_table_gen makes of the mapping table
# and character data it names. Run by ctest with GENERATOR, TABLE, PROPERTIES, VERSION,
# CHECKED_IN and OUTPUT set.
execute_process(COMMAND "${GENERATOR}" "${TABLE}" "${PROPERTIES}" "${VERSION}"
                OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "idna_table_gen failed (${status}) on ${TABLE}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${CHECKED_IN}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${CHECKED_IN} is not the generator's output ${OUTPUT}; "
                      "regenerate it (url/data/README.md)")
endif()
