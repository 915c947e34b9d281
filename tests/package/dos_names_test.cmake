# census_dos_file_name over a table of source names, given one after the
# other so that later rows meet the names earlier rows took.
#
#   cmake -DDOS_NAMES=packaging/dos_names.cmake -P dos_names_test.cmake
cmake_minimum_required(VERSION 3.20)
include(${DOS_NAMES})

# source path | expected DOS name (in this order)
set(table
  "src/dos/census.asm|CENSUS.ASM"
  "src/dos/kvrdump.asm|KVRDUMP.ASM"
  "src/dos/CENSUS.INC|CENSUS.INC"
  "src/a/platform.h|PLATFORM.H"
  "src/b/platform.h|PLATFO~1.H"
  "src/c/platform.h|PLATFO~2.H"
  "src/driver_chain.h|DRIVER~1.H"
  "src/environment.h|ENVIRO~1.H"
  "src/environment_block.h|ENVIRO~2.H"
  "src/census_main.cpp|CENSUS~1.CPP"
  "src/start.cpp|START.CPP"
  "src/notes.text|NOTES~1.TEX"
  "src/Makefile|MAKEFILE"
  "src/two.dots.h|TWO_DOTS.H"
  "src/with space.asm|WITH_S~1.ASM"
  "src/a b.asm|A_B.ASM"
  "src/plus+sign.asm|PLUS_S~1.ASM")

set(taken)
set(failures 0)
foreach(row ${table})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 source)
  list(GET row 1 expected)
  census_dos_file_name(name "${source}" "${taken}")
  if(NOT name STREQUAL expected)
    message(SEND_ERROR "${source}: got ${name}, expected ${expected} (taken before: ${taken})")
    math(EXPR failures "${failures} + 1")
  endif()
  list(APPEND taken ${name})
endforeach()
if(failures EQUAL 0)
  message(STATUS "DOS names: every row as expected")
endif()
