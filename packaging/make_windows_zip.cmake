# Makes census-win64.zip, the Windows programs for users who unzip them
# where they like: census.exe, census-report.exe, README.TXT, LICENSE.TXT
# and census-report.schema.json, side by side at the zip's root.
#
#   cmake -DZIP_FILE=OUT -DSTAGE=DIR -DEPOCH=SECONDS -DZIP=zip -DTOUCH=touch
#         -DPROGRAMS=a.exe;b.exe -DTEXTS=README.TXT;LICENSE.TXT -DSCHEMA=FILE -P make_windows_zip.cmake
#
# The same bytes every time, under any umask: each file's mode set, each
# dated by the release day (in UTC, as zip writes local times), no extra
# fields (-X), the entries in one order.  The schema's "$id" names where
# the Linux packages install it; here it has no fixed place, so it is left
# out, and the file's own location is its base.
foreach(variable ZIP_FILE STAGE EPOCH ZIP TOUCH PROGRAMS TEXTS SCHEMA)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_windows_zip.cmake: no ${variable}")
  endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(REMOVE "${ZIP_FILE}")
set(entries)
foreach(file ${PROGRAMS} ${TEXTS})
  get_filename_component(name "${file}" NAME)
  file(COPY_FILE "${file}" "${STAGE}/${name}")
  list(APPEND entries "${name}")
endforeach()
file(READ "${SCHEMA}" schema)
string(REGEX REPLACE "\n *\"\\$id\": \"[^\"]*\"," "" schema "${schema}")
get_filename_component(schema_name "${SCHEMA}" NAME)
file(WRITE "${STAGE}/${schema_name}" "${schema}")
list(APPEND entries "${schema_name}")

set(program_names)
foreach(program ${PROGRAMS})
  get_filename_component(name "${program}" NAME)
  list(APPEND program_names "${STAGE}/${name}")
endforeach()
set(text_names ${entries})
list(TRANSFORM text_names PREPEND "${STAGE}/")
list(REMOVE_ITEM text_names ${program_names})
file(CHMOD ${program_names} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                        WORLD_EXECUTE)
file(CHMOD ${text_names} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND "${TOUCH}" -d "@${EPOCH}" -- ${entries} WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "touch in ${STAGE}: ${failed}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${ZIP}" -q -X -9 "${ZIP_FILE}" ${entries}
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "zip ${ZIP_FILE}: ${failed}")
endif()
