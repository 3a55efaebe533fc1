# Runs COMMAND (a ;-list) and passes only if it fails with stderr matching EXPECT.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "succeeded, but should have failed with: ${EXPECT}")
endif()
if(NOT error MATCHES "${EXPECT}")
  message(FATAL_ERROR "failed with \"${error}\", expected a message matching \"${EXPECT}\"")
endif()
