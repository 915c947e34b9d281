# Run by CPack's External generator once it has staged the dos component:
# zips the staged FreeDOS layout with Info-ZIP's zip.  CPack's own ZIP
# generator writes each deflated entry's sizes after its data (a trailing
# data descriptor), which small DOS unzippers that read the local headers
# cannot follow; zip writes them in each header, marks the entries as made
# under MS-DOS (-k) and leaves out the Unix extra fields (-X).  Folders come
# before their files, each list sorted, so the zip is the same every time.
find_program(CENSUS_ZIP zip REQUIRED)
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
set(zip_file "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
file(REMOVE "${zip_file}")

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

execute_process(COMMAND ${CENSUS_ZIP} -q -X -k -9 "${zip_file}" ${folders} ${files}
                WORKING_DIRECTORY "${staged}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "zip ${zip_file}: ${failed}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${zip_file}")
