# vistrane_embed(<out-list-var> SYMBOL <name> INPUT <file> [SHA256 <sum>])
# Adds a build step that turns INPUT into a generated source defining
# <name>_data and <name>_size, and appends that source to <out-list-var>.
function(vistrane_embed out_var)
  cmake_parse_arguments(E "" "SYMBOL;INPUT;SHA256" "" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${E_SYMBOL}.cpp")
  file(RELATIVE_PATH label "${PROJECT_SOURCE_DIR}" "${E_INPUT}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${E_INPUT} -DOUTPUT=${output}
            -DSYMBOL=${E_SYMBOL} -DSHA256=${E_SHA256} -DLABEL=${label}
            -P "${PROJECT_SOURCE_DIR}/cmake/write_embedded_source.cmake"
    DEPENDS "${E_INPUT}" "${PROJECT_SOURCE_DIR}/cmake/write_embedded_source.cmake"
    COMMENT "Embedding ${label}"
    VERBATIM)
  set(${out_var} ${${out_var}} "${output}" PARENT_SCOPE)
endfunction()
