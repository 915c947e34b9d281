# The Windows build of the host programs, with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix, libz-mingw-w64-dev):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCENSUS_DOS=OFF -DCENSUS_BENCHMARKS=OFF -DCENSUS_FUZZERS=OFF -DCENSUS_PACKAGING=OFF
# The programs link statically: census.exe and census-report.exe run on
# their own, with no MinGW DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(census_mingw x86_64-w64-mingw32)
# The POSIX thread model's compilers (Debian's g++-mingw-w64-x86-64 installs
# both models): GCC 12's win32 model has no std::mutex, which GoogleTest
# needs; the static link takes winpthreads in.
set(CMAKE_C_COMPILER ${census_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${census_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${census_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${census_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib's archive, not its import library.
set(ZLIB_LIBRARY /usr/${census_mingw}/lib/libz.a CACHE FILEPATH "zlib, linked statically")
# Without the link's time in the PE header, two builds of one tree make the
# same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
