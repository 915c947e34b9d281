# The unit tests that build for Windows: NAME=SOURCES:LIBRARY, the sources
# under tests/ joined by +, the library of the tree it tests beside
# census_image.  The Windows build makes each (unit/CMakeLists.txt); the
# Linux build runs each under wine (tests/windows/CMakeLists.txt).  The
# others start processes, FIFOs and sockets as only POSIX has them, or
# (chain_report_test) count the report's heap use through glibc's own
# allocator; the differential suite runs the Windows programs over what
# they read.
set(census_windows_unit_tests
    service_vector_test=census/service_vector_test.cpp:census_core
    driver_chain_test=census/driver_chain_test.cpp:census_core
    census_test=census/census_test.cpp:census_core
    environment_block_test=platform/environment_block_test.cpp:census_core
    real_mode_memory_test=platform/host/real_mode_memory_test.cpp:census_core
    owner_test=report/owner_test.cpp+emu8086/dos_arena.cpp:census_report_views
    json_writer_test=report/json_writer_test.cpp:census_report_views
    quoting_test=report/quoting_test.cpp:census_report_views
    chain_compare_test=report/chain_compare_test.cpp:census_compare)
