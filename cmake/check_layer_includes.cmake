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
  # The preprocessor joins spliced lines, reads "%:" as "#", skips comments
  # and expands macros before it takes a name, so the lines are read the
  # same way first, and a directive whose name is not written out in
  # quotes or angle brackets is refused: no reading of lines can follow a
  # macro to the name it stands for.
  file(READ "${file}" text)
  string(REGEX REPLACE "\\\\\r?\n" "" text "${text}")
  # Brackets and semicolons would split or join the list of lines.
  string(REGEX REPLACE "[][;]" "_" text "${text}")
  string(REGEX REPLACE "\r?\n" ";" lines "${text}")
  foreach(line ${lines})
    string(REGEX REPLACE "/\\*[^*]*\\*+([^/*][^*]*\\*+)*/" " "
           directive "${line}")
    string(REGEX REPLACE "^[ \t]*%:" "#" directive "${directive}")
    if(NOT directive MATCHES "^[ \t]*#[ \t]*(include|import)")
      continue()
    endif()
    set(why "")
    if(NOT directive MATCHES
       "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
      set(why "does not write its file's name out in quotes or angle brackets")
    else()
      set(quote "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      if(name MATCHES "(^|/|\\\\)\\.\\.($|/|\\\\)" OR IS_ABSOLUTE "${name}")
        set(why "names a folder outside the library's view")
      elseif(quote STREQUAL "\"" AND EXISTS "${FOLDER}/${name}")
        set(why "is found beside the file, not through the library's view")
      endif()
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
