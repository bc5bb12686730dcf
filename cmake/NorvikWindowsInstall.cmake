# SPDX-License-Identifier: GPL-3.0-or-later
# Norvik installed on Windows (cmake --install): one folder that holds the programs and what
# they load beside them, and nothing of Linux's (no desktop entry, metainfo or man pages):
#   norvik.exe, norvik-scan.exe (stripped)
#   the DLLs they import: Qt's (Core, Gui, Widgets) and the compiler's run-time
#     (libstdc++-6, libgcc_s_seh-1, libwinpthread-1), found by cmake/WindowsRuntime.cmake
#     from what the programs and plug-ins import; a DLL found nowhere fails the build
#   platforms/qwindows.dll, styles/qwindowsvistastyle.dll (the native look), and qt.conf,
#     which points Qt at them and at nothing of the machine that built it
#   Sample Profiles/*.nvk, the samples that an installed program's first start copies into
#     %APPDATA%\Norvik\Profiles
#   LICENSE.txt, the GNU General Public License, version 3
# and its two packages, cpack in the build folder:
#   norvik-<version>-win64.zip         portable: the same files and a "Profiles" folder
#                                       beside the programs, which the program then uses
#   norvik-<version>-win64-setup.exe   NSIS (makensis): shows the licence, installs into
#                                       Program Files, with a Start-menu shortcut and an
#                                       uninstaller

set(norvik_windows ${PROJECT_SOURCE_DIR}/data/windows)

install(TARGETS norvik-scan RUNTIME DESTINATION ${NORVIK_PROGRAM_INSTALL_DIR})
set(norvik_programs $<TARGET_FILE:norvik-scan>)
set(norvik_installed norvik-scan.exe)
if(NORVIK_GUI)
  install(TARGETS norvik RUNTIME DESTINATION ${NORVIK_PROGRAM_INSTALL_DIR})
  list(APPEND norvik_programs $<TARGET_FILE:norvik>)
  list(APPEND norvik_installed norvik.exe)

  get_target_property(norvik_qwindows Qt6::QWindowsIntegrationPlugin LOCATION)
  get_target_property(norvik_qvista Qt6::QWindowsVistaStylePlugin LOCATION)
  install(FILES ${norvik_qwindows} DESTINATION platforms)
  install(FILES ${norvik_qvista} DESTINATION styles)
  get_filename_component(name ${norvik_qwindows} NAME)
  list(APPEND norvik_programs ${norvik_qwindows})
  list(APPEND norvik_installed platforms/${name})
  get_filename_component(name ${norvik_qvista} NAME)
  list(APPEND norvik_programs ${norvik_qvista})
  list(APPEND norvik_installed styles/${name})
  install(FILES ${norvik_windows}/qt.conf DESTINATION ${NORVIK_PROGRAM_INSTALL_DIR})
endif()
install(DIRECTORY ${NORVIK_SAMPLE_PROFILES_SOURCE}/ DESTINATION ${NORVIK_SAMPLES_INSTALL_DIR}
        COMPONENT samples FILES_MATCHING PATTERN "*.nvk")
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${NORVIK_PROGRAM_INSTALL_DIR}
        RENAME LICENSE.txt)

# Where the DLLs are looked for: the compiler's run-time folders, then Qt's.
set(norvik_search)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} knows no ${dll}")
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  get_filename_component(dir "${dir}" REALPATH)
  list(APPEND norvik_search ${dir})
endforeach()
get_target_property(path Qt6::Core LOCATION)
get_filename_component(dir "${path}" DIRECTORY)
list(APPEND norvik_search ${dir})
list(REMOVE_DUPLICATES norvik_search)
# The Windows API's own DLLs are those the compiler has import libraries for.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libkernel32.a
                OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(norvik_system_libs "${path}" DIRECTORY)
if(NOT CMAKE_OBJDUMP)
  find_program(CMAKE_OBJDUMP NAMES ${CMAKE_CXX_COMPILER_TARGET}-objdump objdump REQUIRED)
endif()

set(norvik_runtime_list ${PROJECT_BINARY_DIR}/windows-runtime.txt)
list(JOIN norvik_programs "|" programs)
list(JOIN norvik_search "|" search)
add_custom_command(
  OUTPUT ${norvik_runtime_list}
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} "-DFILES=${programs}" "-DSEARCH=${search}"
          -DSYSTEM=${norvik_system_libs} -DOUTPUT=${norvik_runtime_list}
          -P ${PROJECT_SOURCE_DIR}/cmake/WindowsRuntime.cmake
  DEPENDS ${norvik_programs} ${PROJECT_SOURCE_DIR}/cmake/WindowsRuntime.cmake
  COMMENT "Finding the DLLs the Windows programs import"
  VERBATIM)
add_custom_target(norvik_windows_runtime ALL DEPENDS ${norvik_runtime_list})

# The DLLs, and then every program, DLL and plug-in installed here stripped: what a user
# gets has no debugging symbols.
install(CODE "
  file(STRINGS \"${norvik_runtime_list}\" dlls)
  set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${NORVIK_PROGRAM_INSTALL_DIR}\")
  file(INSTALL \${dlls} DESTINATION \"\${dest}\")
  set(stripped ${norvik_installed})
  foreach(dll IN LISTS dlls)
    get_filename_component(name \"\${dll}\" NAME)
    list(APPEND stripped \"\${name}\")
  endforeach()
  foreach(name IN LISTS stripped)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dest}/\${name}\"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR \"${CMAKE_STRIP} could not strip \${dest}/\${name}\")
    endif()
  endforeach()
")

# The packages.
set(CPACK_PACKAGE_NAME norvik)
set(CPACK_PACKAGE_VENDOR "${NORVIK_VENDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search the browsing history for keywords")
set(CPACK_PACKAGE_HOMEPAGE_URL "${NORVIK_URL_WEBSITE}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Norvik)
set(CPACK_PACKAGE_FILE_NAME norvik-${PROJECT_VERSION}-win64)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_STRIP_FILES ON)
# Per package (cmake/NorvikCPackWindows.cmake.in): the zip's Profiles folder, the setup
# program's name.
set(CPACK_NORVIK_PROFILES_SOURCE ${NORVIK_SAMPLE_PROFILES_SOURCE})
configure_file(${PROJECT_SOURCE_DIR}/cmake/NorvikCPackWindows.cmake.in
               ${PROJECT_BINARY_DIR}/NorvikCPackWindows.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/NorvikCPackWindows.cmake)

set(CPACK_NSIS_PACKAGE_NAME "Norvik")  # the setup's title and the Start-menu folder
set(CPACK_NSIS_DISPLAY_NAME "Norvik ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit setup program for the 64-bit programs: Program Files itself, not the 32-bit one,
# and it runs where no 32-bit Windows layer is installed.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# One installer of everything: no page of components to pick from.
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
if(NORVIK_GUI)
  # The Start-menu entry "Norvik", and the program's icon in Apps & features.
  set(CPACK_PACKAGE_EXECUTABLES norvik Norvik)
  set(CPACK_NSIS_INSTALLED_ICON_NAME norvik.exe)
endif()
set(CPACK_NSIS_MUI_ICON ${NORVIK_WINDOWS_ICON})
set(CPACK_NSIS_MUI_UNIICON ${NORVIK_WINDOWS_ICON})
set(CPACK_NSIS_URL_INFO_ABOUT "${NORVIK_URL_WEBSITE}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The licence page between the welcome page and the folder: the GPL, which the user accepts.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
