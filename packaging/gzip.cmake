# census_gzip(<input> <output>): writes <output>, <input> compressed as
# Debian wants it: best compression, no file name or time stamp inside.
# For the configure step and for install_man_pages.cmake, run at install
# time.
find_program(CENSUS_GZIP gzip REQUIRED)

function(census_gzip input output)
  execute_process(COMMAND ${CENSUS_GZIP} -9 -n -c ${input}
                  OUTPUT_FILE ${output} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${input}: ${failed}")
  endif()
endfunction()
