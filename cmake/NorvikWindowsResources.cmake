# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows resources of a program: its icon (norvik.ico, rendered from the SVG artwork at
# 16 to 256 px on the build machine and joined by ImageMagick), its version information from
# project() and its application manifest (data/windows/).
#
# norvik_windows_resources(<target> <description>)

include(SvgToPng)
find_program(NORVIK_IMAGEMAGICK NAMES magick convert REQUIRED)

set(norvik_ico ${PROJECT_BINARY_DIR}/data/windows/norvik.ico)
set(norvik_other_pngs ${NORVIK_RENDERED_PNGS})  # norvik_svg_to_png appends to this list
set(NORVIK_RENDERED_PNGS)
foreach(size 16 24 32 48 64 128 256)
  norvik_svg_to_png(${PROJECT_BINARY_DIR}/data/windows/icon-${size}.png
                    ${PROJECT_SOURCE_DIR}/data/icons/norvik.svg ${size} ${size})
endforeach()
add_custom_command(
  OUTPUT ${norvik_ico}
  COMMAND ${NORVIK_IMAGEMAGICK} ${NORVIK_RENDERED_PNGS} ${norvik_ico}
  DEPENDS ${NORVIK_RENDERED_PNGS}
  COMMENT "Joining the icon's sizes into norvik.ico"
  VERBATIM)
add_custom_target(norvik_windows_icon DEPENDS ${norvik_ico})
set(NORVIK_RENDERED_PNGS ${norvik_other_pngs})
set(NORVIK_WINDOWS_ICON ${norvik_ico} CACHE INTERNAL "")

function(norvik_windows_resources target description)
  set(NORVIK_RC_NAME ${target})
  set(NORVIK_RC_FILE ${target}.exe)
  set(NORVIK_RC_DESCRIPTION "${description}")
  set(NORVIK_RC_ICON ${NORVIK_WINDOWS_ICON})
  set(version ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
              ${PROJECT_VERSION_TWEAK})
  list(TRANSFORM version REPLACE "^$" "0")
  list(LENGTH version n)
  while(n LESS 4)
    list(APPEND version 0)
    list(LENGTH version n)
  endwhile()
  list(JOIN version "," NORVIK_RC_VERSION_COMMAS)
  list(JOIN version "." NORVIK_RC_VERSION_DOTS)
  set(dir ${PROJECT_BINARY_DIR}/data/windows)
  set(NORVIK_RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/norvik.manifest.in ${NORVIK_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/norvik.rc.in ${dir}/${target}.rc @ONLY)
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
                              OBJECT_DEPENDS "${NORVIK_WINDOWS_ICON};${NORVIK_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  add_dependencies(${target} norvik_windows_icon)
endfunction()
