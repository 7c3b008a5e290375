# What a Linux install carries beside the engine, in the forms Debian's
# policy asks for: the manual page and a changelog compressed (gzip -n, no
# name or time inside, so the bytes depend on the text alone), and a
# copyright file. Included by Packaging.cmake once VISTRANE_SOURCE_EPOCH is
# known.
find_program(VISTRANE_GZIP gzip REQUIRED)
set(debian_dir "${PROJECT_BINARY_DIR}/debian-documents")

function(vistrane_gzip input output)
  execute_process(COMMAND "${VISTRANE_GZIP}" -9nc "${input}"
                  OUTPUT_FILE "${output}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${input}")
  endif()
endfunction()

configure_file("${PROJECT_SOURCE_DIR}/man/vistrane.1"
               "${PROJECT_BINARY_DIR}/man/vistrane.1" @ONLY)
vistrane_gzip("${PROJECT_BINARY_DIR}/man/vistrane.1"
              "${PROJECT_BINARY_DIR}/man/vistrane.1.gz")
install(FILES "${PROJECT_BINARY_DIR}/man/vistrane.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# One entry, for the version built, dated with the sources' time.
execute_process(COMMAND env LC_ALL=C date -u -R -d "@${VISTRANE_SOURCE_EPOCH}"
                OUTPUT_VARIABLE release_date OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "date could not write the time ${VISTRANE_SOURCE_EPOCH}")
endif()
file(WRITE "${debian_dir}/changelog"
  "vistrane (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Vistrane ${PROJECT_VERSION}.\n\n"
  " -- ${CPACK_PACKAGE_VENDOR} <${VISTRANE_CONTACT}>  ${release_date}\n")
vistrane_gzip("${debian_dir}/changelog" "${debian_dir}/changelog.gz")

file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
file(WRITE "${debian_dir}/copyright"
  "Vistrane ${PROJECT_VERSION}, by ${CPACK_PACKAGE_VENDOR} "
  "<${VISTRANE_CONTACT}>.\n\n"
  "The engine carries jQuery and Magnific Popup and links mimalloc; their\n"
  "notices are in /usr/share/doc/vistrane/THIRD-PARTY-NOTICES.txt.\n\n"
  "Vistrane itself is under the MIT licence:\n\n${licence}")
install(FILES "${debian_dir}/changelog.gz" "${debian_dir}/copyright"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
