# Writes the version header with the current count of commits; the file is only touched when
# the number changed, so an unchanged checkout rebuilds nothing.
execute_process(COMMAND git rev-list --count HEAD
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE PROBAR_BUILD_NUMBER OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR PROBAR_BUILD_NUMBER STREQUAL "")
  set(PROBAR_BUILD_NUMBER 0)
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
