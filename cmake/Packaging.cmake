# What "cmake --install" puts where, and the packages made of it. The
# programs install themselves (engine/, frontend/win32/); this file adds
# what travels with them.
include(GNUInstallDirs)

install(FILES README.md LICENSE THIRD-PARTY-NOTICES.txt
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The README and the Windows guide show these pictures and link the guide.
install(FILES docs/windows-users.md docs/form-en.png docs/gallery.png
        DESTINATION "${CMAKE_INSTALL_DOCDIR}/docs")

set(CPACK_PACKAGE_NAME vistrane)
set(CPACK_PACKAGE_VENDOR "The Vistrane developers")
set(CPACK_PACKAGE_CONTACT "${VISTRANE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "turns a folder of pictures into one HTML gallery page")
# Lines short enough for a terminal's package listing.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "vistrane walks a folder tree and writes one self-contained HTML page of\n"
  "its pictures: thumbnails page by page, a lightbox viewer with slideshow,\n"
  "a file table and a search. The pictures are referred to, never copied.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# Packages carry time stamps: of the staged files, of the archive members.
# All of them are the time of the sources (SOURCE_DATE_EPOCH, else the last
# commit), so two builds of the same sources give the same bytes.
set(VISTRANE_SOURCE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(VISTRANE_SOURCE_EPOCH STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE VISTRANE_SOURCE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT VISTRANE_SOURCE_EPOCH MATCHES "^[0-9]+$")
  set(VISTRANE_SOURCE_EPOCH 1704067200)  # 2024-01-01, a fixed fallback
endif()
set(CPACK_VISTRANE_SOURCE_EPOCH "${VISTRANE_SOURCE_EPOCH}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/prepare_package.cmake")

# The Windows zip, target windows_zip: CPack's zip writer orders entries as
# the disk lists them, which differs between machines, so a script of ours
# packs the installed tree instead.
if(WIN32)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    set(zip_stage "${PROJECT_BINARY_DIR}/zip-stage")
    set(VISTRANE_ZIP_NAME "vistrane-${PROJECT_VERSION}-win64")
    add_custom_target(windows_zip
      COMMAND "${CMAKE_COMMAND}" -E rm -rf "${zip_stage}"
      # The strip tool stamps PE headers with the time it runs, unless told.
      COMMAND "${CMAKE_COMMAND}" -E env
              "SOURCE_DATE_EPOCH=${VISTRANE_SOURCE_EPOCH}"
              "${CMAKE_COMMAND}" --install "${PROJECT_BINARY_DIR}"
              --prefix "${zip_stage}" --strip
      COMMAND "${Python3_EXECUTABLE}"
              "${PROJECT_SOURCE_DIR}/cmake/write_windows_zip.py" "${zip_stage}"
              "${PROJECT_BINARY_DIR}/packages/${VISTRANE_ZIP_NAME}.zip"
              "${VISTRANE_ZIP_NAME}" "${VISTRANE_SOURCE_EPOCH}"
      DEPENDS vistrane vistrane-gui
      VERBATIM)
  endif()
else()
  include(DebianDocuments)
  # The Debian package of the Linux engine: cpack --preset release-linux.
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER
      "${CPACK_PACKAGE_VENDOR} <${VISTRANE_CONTACT}>")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps names the libraries the engine links (libc, libstdc++,
  # libmimalloc), so apt installs them with the package.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # libvips is loaded at run time (--thumbnails), so shlibdeps cannot see
  # it: its package is named from its soname, libvips.so.42 -> libvips42.
  string(REGEX REPLACE "^lib(.+)\\.so\\.([0-9]+)$" "lib\\1\\2" vips_package
         "${VIPS_SONAME}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${vips_package}")
  # FFmpeg's libraries are loaded the same way, for the videos' posters
  # only: recommended, so that apt brings them by default, while a system
  # without them still makes the photos' copies (the videos then keep the
  # browser's own frame, with one line saying so).
  set(ffmpeg_packages "")
  foreach(soname ${FFMPEG_SONAMES})
    string(REGEX REPLACE "^lib(.+)\\.so\\.([0-9]+)$" "lib\\1\\2" package
           "${soname}")
    list(APPEND ffmpeg_packages "${package}")
  endforeach()
  list(JOIN ffmpeg_packages ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
  include(CPack)
endif()
