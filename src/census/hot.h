// CENSUS_HOT marks the small steps of the walk's inner loop, always inlined:
// the walk reads each header through them, once per handler.
#ifndef CENSUS_HOT_H
#define CENSUS_HOT_H

#define CENSUS_HOT inline __attribute__((always_inline))

// CENSUS_OWN_FRAME keeps the census's walk in a function of its own,
// compiled as it stands: not inlined into its caller, nor specialised
// across the call, so that its loop has the registers to itself.  With GCC
// 12, inlined it costs one instruction more per handler, specialised two.
#if defined(__clang__)
#define CENSUS_OWN_FRAME __attribute__((noinline))
#else
#define CENSUS_OWN_FRAME __attribute__((noipa))
#endif

#endif
