# Run by CPack once it has made the packages (CPACK_POST_BUILD_SCRIPTS): the
# .deb's ar members (debian-binary, control.tar.gz, data.tar.gz) get the
# mode dpkg-deb gives them, 100644, in place of the one CPack's files had
# under the builder's umask (100600 under 077), so that a build under any
# umask makes the same bytes.  Only the 8-byte mode field of each member's
# 60-byte header changes.
set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/ar_member_mode")
file(WRITE "${mode_file}" "100644  ")
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" size)
  set(at 8)  # past "!<arch>\n"
  while(at LESS size)
    file(READ "${package}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 58 2 end_mark)
    if(NOT end_mark STREQUAL "`\n")
      message(FATAL_ERROR "${package}: no ar member header at byte ${at}")
    endif()
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
                    INPUT_FILE "${mode_file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${package}: the mode of the member at byte ${at} is not set: ${failed}")
    endif()
    math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
