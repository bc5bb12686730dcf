# SPDX-License-Identifier: GPL-3.0-or-later
# The DLLs that Windows programs and plug-ins load, found from what they import (objdump -p),
# and the DLLs those import in turn. A DLL found in one of the search folders (the
# compiler's run-time folders, Qt's) goes with the programs; one that the compiler has an
# import library for (lib<name>.a, the Windows API's own: kernel32, user32, ...) is the
# system's; any other is missing, and fails the build.
#
# cmake -DOBJDUMP=<objdump> -DFILES=<a|b|...> -DSEARCH=<dir|dir|...> -DSYSTEM=<import lib dir>
#       -DOUTPUT=<list file> -P WindowsRuntime.cmake
# writes the full paths of the DLLs found, one a line.

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" queue "${FILES}")
string(REPLACE "|" ";" search "${SEARCH}")
set(seen)
set(found)
set(missing)
while(queue)
  list(POP_FRONT queue file)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump ERROR_VARIABLE err
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${file}: ${err}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" lower)
    if(lower IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${lower}")
    set(path)
    foreach(dir IN LISTS search)
      if(EXISTS "${dir}/${name}")
        set(path "${dir}/${name}")
        break()
      endif()
    endforeach()
    string(REGEX REPLACE "\\.dll$" "" stem "${lower}")
    if(path)
      list(APPEND found "${path}")
      list(APPEND queue "${path}")
    elseif(lower MATCHES "^(api|ext)-ms-win-" OR EXISTS "${SYSTEM}/lib${stem}.a")
      # the system's
    else()
      get_filename_component(importer "${file}" NAME)
      list(APPEND missing "${name} (imported by ${importer})")
    endif()
  endforeach()
endwhile()

if(missing)
  list(JOIN missing ", " missing)
  list(JOIN search ", " where)
  message(FATAL_ERROR "DLLs the Windows programs import were found neither in ${where} nor "
                      "among the system's: ${missing}")
endif()
list(JOIN found "\n" text)
file(WRITE "${OUTPUT}" "${text}\n")
