# Lints every fragment (globbed by ESLint at test time, so a new file is
# covered without a reconfigure), then proves the rules still bite: the
# fixture's misspelt shared names must each be reported.
set(eslint "${SOURCE_DIR}/node_modules/eslint/bin/eslint.js")
if(NOT EXISTS "${eslint}")
  message(FATAL_ERROR "${eslint} is missing: run 'npm ci' in ${SOURCE_DIR}")
endif()

execute_process(
  COMMAND "${NODE}" "${eslint}" --max-warnings 0 engine/resources/page
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the page script fragments do not pass ESLint:\n${output}")
endif()

execute_process(
  COMMAND "${NODE}" "${eslint}" --max-warnings 0
          "${FIXTURE_DIR}/misspelt-shared-names.js"
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
foreach(name totalPage copytext)
  if(result EQUAL 0 OR NOT output MATCHES "'${name}' is not defined")
    message(FATAL_ERROR "ESLint no longer reports the misspelt shared name "
                        "'${name}' (exit ${result}):\n${output}")
  endif()
endforeach()
message(STATUS "the fragments pass ESLint; misspelt shared names are caught")
