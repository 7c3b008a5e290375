# Fails when an include of FOLDER's files could leave the library's view.
# The view only governs lookups through the include path: a quoted include
# is first looked for beside the file that names it, where "../" reaches
# any folder of the tree and a plain relative name reaches the folders
# below. So every include is spelled from the top of the tree, which the
# view then answers for, and no include names a parent folder.
#
#   cmake -DROOT=<top of the tree> -DFOLDER=<library's folder>
#         -DFILES=<its files> -DSTAMP=<file written on success>
#         -P check_layer_includes.cmake
if(NOT IS_DIRECTORY "${FOLDER}" OR NOT ROOT OR NOT STAMP)
  message(FATAL_ERROR "check_layer_includes: ROOT, FOLDER and STAMP are needed")
endif()
set(broken "")
foreach(file ${FILES})
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    set(why "")
    if(name MATCHES "(^|/|\\\\)\\.\\.($|/|\\\\)" OR IS_ABSOLUTE "${name}")
      set(why "names a folder outside the library's view")
    elseif(quote STREQUAL "\"" AND EXISTS "${FOLDER}/${name}")
      set(why "is found beside the file, not through the library's view")
    endif()
    if(why)
      file(RELATIVE_PATH shown "${ROOT}" "${file}")
      string(STRIP "${line}" line)
      string(APPEND broken "  ${shown}: ${line} ${why}\n")
    endif()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR
    "layer rule broken: a library includes only its own layer and the "
    "layers it links, each file by its path from the top of the tree "
    "(cmake/Layers.cmake):\n${broken}")
endif()
file(TOUCH "${STAMP}")
