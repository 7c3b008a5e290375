# Runs inside CPack after staging, before packing: gives every staged file
# and folder the sources' time, and hands the same time to the generator
# for the archive members it writes itself.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VISTRANE_SOURCE_EPOCH}")
execute_process(
  COMMAND find "${stage}" -exec touch -h -d "@${CPACK_VISTRANE_SOURCE_EPOCH}" {} +
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not set the time stamps of the staged files")
endif()
