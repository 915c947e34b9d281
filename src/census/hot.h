// CENSUS_HOT marks the small steps of the walk's inner loop, always inlined:
// the walk reads each header through them, once per handler.
#ifndef CENSUS_HOT_H
#define CENSUS_HOT_H

#define CENSUS_HOT inline __attribute__((always_inline))

#endif
