# census.exe and census-report.exe: this tree cross-built for Windows with
# Debian's MinGW-w64 (cmake/mingw-w64-x86_64.cmake) into windows/ of this
# build, as part of it, with the unit tests that build for Windows when the
# tests are on.  Sets CENSUS_WINDOWS_BUILD (the folder) where MinGW-w64 (its
# POSIX thread model, g++-mingw-w64-x86-64-posix) and its zlib are
# installed; leaves it empty, saying so, where not.
set(CENSUS_WINDOWS_BUILD "")
find_program(CENSUS_MINGW_POSIX_CXX x86_64-w64-mingw32-g++-posix)
set(census_mingw_zlib /usr/x86_64-w64-mingw32/lib/libz.a)
if(NOT CENSUS_MINGW_POSIX_CXX OR NOT EXISTS ${census_mingw_zlib})
  message(STATUS "No MinGW-w64 (g++-mingw-w64-x86-64-posix, libz-mingw-w64-dev): no Windows programs")
  return()
endif()
include(ExternalProject)
set(CENSUS_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows)
# Its unit tests need GoogleTest's sources (Debian's googletest), built there
# by the same compiler.
set(CENSUS_GOOGLETEST_SOURCES /usr/src/googletest)
set(CENSUS_WINDOWS_UNIT_TESTS OFF)
if(CENSUS_TESTS AND EXISTS ${CENSUS_GOOGLETEST_SOURCES}/CMakeLists.txt)
  set(CENSUS_WINDOWS_UNIT_TESTS ON)
endif()
# Reproducible: no build path in the programs (a copy of the sources
# elsewhere builds the same bytes), no link time in their headers
# (the toolchain's --no-insert-timestamp), no symbols.
ExternalProject_Add(census_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CENSUS_WINDOWS_BUILD}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
             -DCMAKE_BUILD_TYPE=Release
             "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=${PROJECT_SOURCE_DIR}=census"
             -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s
             -DCENSUS_TESTS=${CENSUS_WINDOWS_UNIT_TESTS} -DCENSUS_GOOGLETEST_SOURCES=${CENSUS_GOOGLETEST_SOURCES}
             -DCENSUS_DOS=OFF -DCENSUS_BENCHMARKS=OFF -DCENSUS_FUZZERS=OFF
             -DCENSUS_PACKAGING=OFF
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${CENSUS_WINDOWS_BUILD}/src/census.exe ${CENSUS_WINDOWS_BUILD}/src/census-report.exe
  USES_TERMINAL_BUILD OFF)
set(CENSUS_WINDOWS_PROGRAMS ${CENSUS_WINDOWS_BUILD}/src/census.exe ${CENSUS_WINDOWS_BUILD}/src/census-report.exe)
