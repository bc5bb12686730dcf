# SPDX-License-Identifier: GPL-3.0-or-later
# Norvik installed like a desktop program (cmake --install, folders from GNUInstallDirs):
#   bin/norvik, bin/norvik-scan
#   share/applications/<app id>.desktop, share/metainfo/<app id>.metainfo.xml
#   share/icons/hicolor/scalable/apps/<app id>.svg, and 48, 128 and 256 px PNGs of it
#     rendered on the build machine
#   share/man/man1/norvik.1.gz, norvik-scan.1.gz (gzip -9n: no name or time in them)
#   share/doc/norvik/copyright, the licence in Debian's machine-readable copyright format
#   share/norvik/Profiles/*.nvk, the sample profiles that the window's first start copies
#     into the user's folder
#   share/norvik/systemd/norvik-scan.service and .timer, a daily scan into a database
# and the Debian package of all that: cpack -G DEB in the build folder.
# On Windows the layout and the packages are those of cmake/NorvikWindowsInstall.cmake.

if(WIN32)
  include(NorvikWindowsInstall)
  return()
endif()

set(norvik_data ${PROJECT_SOURCE_DIR}/data)
set(norvik_made ${PROJECT_BINARY_DIR}/data)

install(TARGETS norvik-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# norvik_man_page(<name>): data/man/<name>.1.in made into <name>.1.gz, and installed.
find_program(NORVIK_GZIP gzip REQUIRED)
set(norvik_man_pages)
function(norvik_man_page name)
  configure_file(${norvik_data}/man/${name}.1.in ${norvik_made}/man/${name}.1 @ONLY)
  add_custom_command(
    OUTPUT ${norvik_made}/man/${name}.1.gz
    COMMAND ${NORVIK_GZIP} -9nkf ${norvik_made}/man/${name}.1
    DEPENDS ${norvik_made}/man/${name}.1
    COMMENT "Compressing the man page ${name}.1"
    VERBATIM)
  install(FILES ${norvik_made}/man/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(norvik_man_pages ${norvik_man_pages} ${norvik_made}/man/${name}.1.gz PARENT_SCOPE)
endfunction()
norvik_man_page(norvik-scan)
configure_file(${norvik_data}/copyright.in ${norvik_made}/copyright @ONLY)
# Debian's place for it, whatever the project's name: share/doc/<package>/copyright.
install(FILES ${norvik_made}/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/norvik)
install(FILES ${norvik_data}/systemd/norvik-scan.service ${norvik_data}/systemd/norvik-scan.timer
        DESTINATION ${CMAKE_INSTALL_DATADIR}/norvik/systemd)
install(DIRECTORY ${NORVIK_SAMPLE_PROFILES_SOURCE}/ DESTINATION ${NORVIK_SAMPLES_INSTALL_DIR}
        FILES_MATCHING PATTERN "*.nvk")

if(NORVIK_GUI)
  install(TARGETS norvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  norvik_man_page(norvik)

  configure_file(${norvik_data}/norvik.desktop.in ${norvik_made}/${NORVIK_APP_ID}.desktop @ONLY)
  install(FILES ${norvik_made}/${NORVIK_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  configure_file(${norvik_data}/norvik.metainfo.xml.in
                 ${norvik_made}/${NORVIK_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${norvik_made}/${NORVIK_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The release list is written by hand: it must name the version being built.
  file(READ ${norvik_data}/norvik.metainfo.xml.in norvik_metainfo)
  string(FIND "${norvik_metainfo}" "<release version=\"${PROJECT_VERSION}\"" norvik_release)
  if(norvik_release EQUAL -1)
    message(FATAL_ERROR "data/norvik.metainfo.xml.in has no release ${PROJECT_VERSION}: "
                        "add it to its <releases>")
  endif()

  # The icon: the SVG itself, and PNGs of it for the sizes a desktop looks for first.
  include(SvgToPng)
  set(norvik_icon ${norvik_data}/icons/norvik.svg)
  install(FILES ${norvik_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${NORVIK_APP_ID}.svg)
  set(norvik_other_pngs ${NORVIK_RENDERED_PNGS})  # norvik_svg_to_png appends to this list
  set(NORVIK_RENDERED_PNGS)
  foreach(size 48 128 256)
    set(png ${norvik_made}/icons/hicolor/${size}x${size}/apps/${NORVIK_APP_ID}.png)
    norvik_svg_to_png(${png} ${norvik_icon} ${size} ${size})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(norvik_icons ALL DEPENDS ${NORVIK_RENDERED_PNGS})
  set(NORVIK_RENDERED_PNGS ${norvik_other_pngs})
endif()
add_custom_target(norvik_man_pages ALL DEPENDS ${norvik_man_pages})

# The Debian package. Its dependencies are found by dpkg-shlibdeps (dpkg-dev) from the
# libraries the programs link.
set(CPACK_PACKAGE_NAME norvik)
set(CPACK_PACKAGE_VENDOR "${NORVIK_VENDOR}")
set(CPACK_PACKAGE_CONTACT "Kestrune Tools <contact@kestrune.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search the browsing history for keywords")
set(CPACK_PACKAGE_DESCRIPTION
    "Norvik searches the browsing history that Chrome, Firefox, Opera, Chromium, Microsoft Edge, "
    "Brave, Vivaldi, GNOME Web, Falkon, qutebrowser and some twenty other browsers keep for the "
    "current user for the keywords of keyword "
    "profiles, and lists every entry whose address or title holds one of them, grouped by "
    "browser, with a pie chart of the matches per browser. It only reads the browsers' files. "
    "The console scanner norvik-scan runs the same search in a terminal.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${NORVIK_URL_WEBSITE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # norvik_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# norvik-scan --database postgresql://... loads libpq when it is asked to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpq5")
include(CPack)
