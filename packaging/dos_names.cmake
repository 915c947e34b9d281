# DOS file names for the FreeDOS package.
#
# census_dos_file_name(<out> <path> <taken>) sets <out> to an 8.3 upper-case
# name for the file at <path> that is not in the list <taken>.  A name that
# already fits (at most eight characters, a dot, at most three) keeps its
# letters, upper-cased; a longer one is cut to six characters and given a
# numeric tail, ~1 to ~9, the way DOS itself shortens long names, so two
# sources never meet under one name.  Characters DOS does not allow in a
# name become "_".

function(census_dos_name_part text limit out)
  string(TOUPPER "${text}" upper)
  string(REGEX REPLACE "[^A-Z0-9_~!#$%&'(){}^@`-]" "_" cleaned "${upper}")
  string(LENGTH "${cleaned}" length)
  if(length GREATER limit)
    set(fits FALSE PARENT_SCOPE)
  else()
    set(fits TRUE PARENT_SCOPE)
  endif()
  set(${out} "${cleaned}" PARENT_SCOPE)
endfunction()

function(census_dos_file_name out path taken)
  get_filename_component(file "${path}" NAME)
  string(FIND "${file}" "." dot REVERSE)
  if(dot LESS_EQUAL 0)
    set(stem "${file}")
    set(extension "")
  else()
    string(SUBSTRING "${file}" 0 ${dot} stem)
    math(EXPR after "${dot} + 1")
    string(SUBSTRING "${file}" ${after} -1 extension)
  endif()

  census_dos_name_part("${stem}" 8 stem)
  set(stem_fits ${fits})
  census_dos_name_part("${extension}" 3 extension)
  set(extension_fits ${fits})
  string(SUBSTRING "${extension}" 0 3 extension)
  set(suffix "")
  if(NOT extension STREQUAL "")
    set(suffix ".${extension}")
  endif()

  set(name "${stem}${suffix}")
  if(stem_fits AND extension_fits AND NOT name IN_LIST taken)
    set(${out} "${name}" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${stem}" 0 6 short)
  foreach(tail RANGE 1 9)
    set(name "${short}~${tail}${suffix}")
    if(NOT name IN_LIST taken)
      set(${out} "${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No free 8.3 name for ${path}: nine sources already share ${short}~N${suffix}")
endfunction()

# census_dos_kept_name(<out> <path> <taken>) sets <out> as
# census_dos_file_name does, for a file the sources name (an include), which
# must already bear its DOS name: renamed, it would not be found where file
# names keep their case.  Any other name is a fatal error.
function(census_dos_kept_name out path taken)
  census_dos_file_name(name "${path}" "${taken}")
  get_filename_component(file "${path}" NAME)
  if(NOT name STREQUAL file)
    message(FATAL_ERROR "${path} would ship as ${name}: the sources include it by its own name, "
                        "so it must be named ${name} itself")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()
