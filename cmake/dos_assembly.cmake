# Assembling DOS programs: every nasm rule of the build goes through
# census_assemble(), so that each is assembled the same way (a flat binary,
# warnings as errors) by the one nasm the cache variable CENSUS_NASM names.
#
# census_assemble(<output> <source> [LISTING <file>] [INCLUDE <folder>...]
#                 [DEFINES <name>...] [DEPENDS <file>...])
# adds the custom command that makes <output> (its folder created first)
# from <source>; a relative <source> or DEPENDS file is taken from the
# calling folder.  %include and incbin find files beside <source> and in
# each INCLUDE folder; DEPENDS names those files, since nasm's own
# dependency lists leave included files out.  LISTING writes nasm's listing
# there too; each DEFINES name is defined for the source (-D).  The caller adds the target that builds <output>, and may
# append commands to the rule (add_custom_command(OUTPUT ... APPEND)).
include_guard(GLOBAL)
find_program(CENSUS_NASM nasm REQUIRED)

function(census_assemble output source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "LISTING" "INCLUDE;DEFINES;DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "census_assemble(${output}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(source ${source} ABSOLUTE)
  get_filename_component(source_dir ${source} DIRECTORY)
  get_filename_component(output_dir ${output} DIRECTORY)
  # nasm joins an -I folder and the file name as they stand: the folder
  # ends in its slash.
  set(include_options -I ${source_dir}/)
  foreach(folder ${arg_INCLUDE})
    list(APPEND include_options -I ${folder}/)
  endforeach()
  set(define_options)
  foreach(name ${arg_DEFINES})
    list(APPEND define_options -D${name})
  endforeach()
  set(listing_options)
  if(arg_LISTING)
    set(listing_options -l ${arg_LISTING})
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${CENSUS_NASM} -f bin -Werror ${include_options} ${define_options} ${listing_options} -o ${output} ${source}
    DEPENDS ${source} ${arg_DEPENDS}
    VERBATIM)
endfunction()
