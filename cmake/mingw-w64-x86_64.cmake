# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads, which the C++
# thread library and Qt need). The libraries for Windows (Qt, SQLite, GoogleTest) are found
# under the folder in NORVIK_WINDOWS_PREFIX (scripts/build-qt-windows makes it), never in
# this system's own folders.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NORVIK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NORVIK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NORVIK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${NORVIK_MINGW}-windres)
set(CMAKE_AR ${NORVIK_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${NORVIK_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT NORVIK_WINDOWS_PREFIX AND DEFINED ENV{NORVIK_WINDOWS_PREFIX})
  set(NORVIK_WINDOWS_PREFIX "$ENV{NORVIK_WINDOWS_PREFIX}")
endif()
# Passed on to the checks CMake compiles while it configures.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NORVIK_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${NORVIK_MINGW})
if(NORVIK_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${NORVIK_WINDOWS_PREFIX}")
endif()
# Programs run on this machine; libraries, headers and packages are the Windows ones.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
