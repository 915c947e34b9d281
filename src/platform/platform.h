// The target's platform, chosen when the census is built.  Each target gives,
// in namespace platform:
//   class RealModeMemory           the read-only real-mode address space
//   class Environment              the process environment, in its order
//   Environment process_environment()
//   uint8_t over_real_mode_memory(Walk)  the walk's result over the memory
//   [[noreturn]] void end_process(uint8_t status)
#ifndef CENSUS_PLATFORM_PLATFORM_H
#define CENSUS_PLATFORM_PLATFORM_H

#if defined(CENSUS_TARGET_HOST)
#include "platform/host/platform.h"
#else
#error "no census target: define CENSUS_TARGET_HOST"
#endif

#endif
