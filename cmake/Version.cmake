# The project version is the only place the version is written down. This
# module derives everything else from it: the version header, the Windows
# resources (manifest identity and version block) of each program.

# Windows wants four numbers; missing parts count as 0.
set(VISTRANE_VERSION_PARTS "")
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND VISTRANE_VERSION_PARTS 0)
  else()
    list(APPEND VISTRANE_VERSION_PARTS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN VISTRANE_VERSION_PARTS "," VISTRANE_VERSION_NUMBERS)
list(JOIN VISTRANE_VERSION_PARTS "." VISTRANE_VERSION_QUAD)

set(VISTRANE_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
configure_file("${PROJECT_SOURCE_DIR}/common/version.h.in"
               "${VISTRANE_GENERATED_DIR}/common/version.h" @ONLY)

# vistrane_windows_resources(<target> MANIFEST <template> DESCRIPTION <text>)
# Gives a Windows program its manifest (the template with the version filled
# in) and its version block.
function(vistrane_windows_resources target)
  cmake_parse_arguments(R "" "MANIFEST;DESCRIPTION" "" ${ARGN})
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/resources")
  set(VISTRANE_RC_NAME "${target}")
  set(VISTRANE_RC_DESCRIPTION "${R_DESCRIPTION}")
  set(VISTRANE_RC_MANIFEST "${dir}/${target}.manifest")
  configure_file("${R_MANIFEST}" "${VISTRANE_RC_MANIFEST}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in"
                 "${dir}/${target}.rc" @ONLY)
  # The compiler does not see the manifest as an input of its own.
  set_source_files_properties("${dir}/${target}.rc" PROPERTIES
                              OBJECT_DEPENDS "${VISTRANE_RC_MANIFEST}")
  target_sources(${target} PRIVATE "${dir}/${target}.rc")
endfunction()
