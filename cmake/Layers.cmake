# Each library compiles against a view of the tree that holds only its own
# folder; the views of the libraries it links come with them. So a file sees
# its own layer and the layers below it, and an include that climbs a layer
# is a missing file at build time rather than a rule in a review.
#
# A view is a folder of symbolic links in the build tree, one per source
# folder, at the same relative place ("engine/core" -> <source>/engine/core),
# so every include keeps its one spelling from the top of the tree.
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
endfunction()

# Tests, fuzz targets and test tools may reach every layer (and the tests'
# own helpers); they compile against the whole tree.
function(vistrane_sees_whole_tree target)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()
