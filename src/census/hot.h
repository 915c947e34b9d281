// CENSUS_HOT marks the small steps of the walk's inner loop: always inlined
// where the build optimises for speed, left to the compiler where it
// optimises for size (-Os or -Oz), where one copy of each is smaller.
#ifndef CENSUS_HOT_H
#define CENSUS_HOT_H

#if defined(__OPTIMIZE_SIZE__)
#define CENSUS_HOT inline
#else
#define CENSUS_HOT inline __attribute__((always_inline))
#endif

#endif
