# SPDX-License-Identifier: GPL-3.0-or-later
# Rendering the program's SVG artwork to PNG on the build machine, so that nothing at run time
# needs an SVG renderer. Uses rsvg-convert (Debian's librsvg2-bin).
find_program(NORVIK_RSVG_CONVERT rsvg-convert REQUIRED)

# norvik_svg_to_png(<output.png> <input.svg> <width> <height>)
# Adds a build rule that renders `input.svg` to `output.png` at width x height pixels and
# appends the output to the list in the variable NORVIK_RENDERED_PNGS of the caller's scope.
function(norvik_svg_to_png output input width height)
  get_filename_component(dir "${output}" DIRECTORY)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${NORVIK_RSVG_CONVERT} --width=${width} --height=${height} --format=png
            --output "${output}" "${input}"
    DEPENDS "${input}"
    COMMENT "Rendering ${input} at ${width}x${height}"
    VERBATIM)
  set(NORVIK_RENDERED_PNGS ${NORVIK_RENDERED_PNGS} "${output}" PARENT_SCOPE)
endfunction()
