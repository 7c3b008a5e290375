# Each library compiles against a view of the tree that holds only its own
# folder; the views of the libraries it links come with them. So a file sees
# its own layer and the layers below it, and an include that climbs a layer
# is a missing file at build time rather than a rule in a review.
#
# A view is a folder of symbolic links in the build tree, one per source
# folder, at the same relative place ("engine/core" -> <source>/engine/core),
# so every include keeps its one spelling from the top of the tree.
#
# The compiler looks for a quoted include beside its file before it asks the
# view, so the library's files are checked before it compiles: an include
# that names a parent folder, or that is found beside its file, fails the
# build with the rule in the message (check_layer_includes.cmake).
set(VISTRANE_LAYERS_DIR "${CMAKE_CURRENT_LIST_DIR}")
function(vistrane_layer target folder)
  set(view "${CMAKE_BINARY_DIR}/layers/${target}")
  set(link "${view}/${folder}")
  get_filename_component(parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT IS_SYMLINK "${link}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${link}" SYMBOLIC)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${view}")
  else()
    target_include_directories(${target} PUBLIC "${view}")
  endif()

  set(source "${PROJECT_SOURCE_DIR}/${folder}")
  set(checker "${VISTRANE_LAYERS_DIR}/check_layer_includes.cmake")
  set(stamp "${CMAKE_BINARY_DIR}/layers/${target}.includes-checked")
  file(GLOB checked CONFIGURE_DEPENDS LIST_DIRECTORIES false
       "${source}/*.h" "${source}/*.hpp" "${source}/*.hh" "${source}/*.hxx"
       "${source}/*.c" "${source}/*.cc" "${source}/*.cpp" "${source}/*.cxx"
       "${source}/*.inl" "${source}/*.inc" "${source}/*.ipp" "${source}/*.tcc"
       "${source}/*.in")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${PROJECT_SOURCE_DIR}"
            "-DFOLDER=${source}" "-DFILES=${checked}" "-DSTAMP=${stamp}"
            -P "${checker}"
    DEPENDS ${checked} "${checker}"
    COMMENT "Checking the includes of ${folder} against its layer"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_includes)
endfunction()

# Tests, fuzz targets and test tools may reach every layer (and the tests'
# own helpers); they compile against the whole tree.
function(vistrane_sees_whole_tree target)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()
