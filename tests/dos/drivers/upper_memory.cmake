# The DOS test programs for upper memory, built once the other test programs
# are: KVRDRV.EXE, KVRDRV.COM's code in an EXE that asks for a small block,
# so that LH loads it high, and UMBLINK, which sets the link state.
set(here ${CMAKE_CURRENT_LIST_DIR})
add_custom_command(
  OUTPUT ${CENSUS_DOS_DIR}/UMBLINK.COM
  COMMAND ${CENSUS_NASM} -f bin -Werror -o ${CENSUS_DOS_DIR}/UMBLINK.COM ${here}/umblink.asm
  DEPENDS ${here}/umblink.asm
  VERBATIM)
add_custom_command(
  OUTPUT ${CENSUS_DOS_DIR}/KVRDRV.EXE
  COMMAND ${CENSUS_NASM} -f bin -Werror -I ${CENSUS_DOS_DIR}/
          -o ${CENSUS_DOS_DIR}/KVRDRV.EXE ${here}/kvrdrv_exe.asm
  DEPENDS ${here}/kvrdrv_exe.asm ${CENSUS_DOS_DIR}/KVRDRV.COM
  VERBATIM)
add_custom_target(census_dos_upper_memory_programs ALL
                  DEPENDS ${CENSUS_DOS_DIR}/KVRDRV.EXE ${CENSUS_DOS_DIR}/UMBLINK.COM)
add_dependencies(census_dos_upper_memory_programs census_dos_test_programs)
