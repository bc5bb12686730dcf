# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSOURCE=<folder of sample profiles> -DDESTINATION=<profiles folder> -P CopySampleProfiles.cmake
#
# Makes DESTINATION with the sample profiles when nothing exists there yet. An existing folder
# (or file) is left alone, so a user's profiles are never overwritten or brought back.
if(NOT SOURCE OR NOT DESTINATION)
  message(FATAL_ERROR "SOURCE and DESTINATION must be given")
endif()
if(EXISTS "${DESTINATION}" OR IS_SYMLINK "${DESTINATION}")
  return()
endif()

# Copy into a temporary folder first, so an interrupted build never leaves half a folder.
set(staging "${DESTINATION}.tmp")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}")
file(GLOB samples LIST_DIRECTORIES false "${SOURCE}/*.nvk")
if(samples)
  file(COPY ${samples} DESTINATION "${staging}")
endif()
file(RENAME "${staging}" "${DESTINATION}")
message(STATUS "Sample profiles copied to ${DESTINATION}")
