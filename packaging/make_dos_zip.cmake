# Run by CPack's External generator once it has staged the dos component:
# packs the sources staged in SOURCE/CENSUS/ into SOURCE/CENSUS/SOURCES.ZIP
# as CRLF text, as the FreeDOS repository keeps a package's sources, then
# zips the staged FreeDOS layout into CENSUS.ZIP with Info-ZIP's zip.
# CPack's own ZIP generator writes each deflated entry's sizes after its
# data (a trailing data descriptor), which small DOS unzippers that read the
# local headers cannot follow; zip writes them in each header, marks the
# entries as made under MS-DOS (-k) and leaves out the Unix extra fields
# (-X).  Folders come before their files, each list sorted, and every entry
# is dated by the release day, SOURCE_DATE_EPOCH (zip itself ignores that
# variable; it writes each file's time as the time zone shows it, so it runs
# in UTC), so the zip is the same every time.
find_program(CENSUS_ZIP zip REQUIRED)
find_program(CENSUS_TOUCH touch REQUIRED)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not the release day in seconds")
endif()
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
set(zip_file "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.ZIP")
file(REMOVE "${zip_file}")

# Runs zip with the DOS package's flags in `folder`: best compression, each
# entry marked as made under MS-DOS, no Unix extra fields.
function(census_dos_zip folder archive)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CENSUS_ZIP} -q -X -k -9 "${archive}" ${ARGN}
                  WORKING_DIRECTORY "${folder}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "zip ${archive}: ${failed}")
  endif()
endfunction()

# Dates each of the files and folders named, relative to `folder`, by the
# release day.
function(census_date_files folder)
  if(ARGN)
    execute_process(COMMAND ${CENSUS_TOUCH} -h -d "@$ENV{SOURCE_DATE_EPOCH}" -- ${ARGN}
                    WORKING_DIRECTORY "${folder}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "touch in ${folder}: ${failed}")
    endif()
  endif()
endfunction()

set(sources_dir "${staged}/SOURCE/CENSUS")
file(GLOB sources LIST_DIRECTORIES false RELATIVE "${sources_dir}" "${sources_dir}/*")
if(NOT sources)
  message(FATAL_ERROR "no sources staged in ${sources_dir}")
endif()
list(SORT sources)
foreach(source ${sources})
  file(READ "${sources_dir}/${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${sources_dir}/${source}" "${text}")
endforeach()
census_date_files("${sources_dir}" ${sources})
census_dos_zip("${sources_dir}" "${sources_dir}/SOURCES.ZIP" ${sources})
list(TRANSFORM sources PREPEND "${sources_dir}/")
file(REMOVE ${sources})

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${staged}" "${staged}/*")
file(GLOB_RECURSE everything LIST_DIRECTORIES true RELATIVE "${staged}" "${staged}/*")
set(folders ${everything})
list(REMOVE_ITEM folders ${files})
list(SORT files)
list(SORT folders)
list(TRANSFORM folders APPEND "/")
if(NOT files)
  message(FATAL_ERROR "nothing staged for the FreeDOS package in ${staged}")
endif()

census_date_files("${staged}" ${files} ${folders})
census_dos_zip("${staged}" "${zip_file}" ${folders} ${files})
set(CPACK_EXTERNAL_BUILT_PACKAGES "${zip_file}")
