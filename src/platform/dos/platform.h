// The census as a DOS .COM program.
#ifndef CENSUS_PLATFORM_DOS_PLATFORM_H
#define CENSUS_PLATFORM_DOS_PLATFORM_H

#include <stdint.h>

#include "platform/dos/cpu.h"
#include "platform/dos/environment.h"
#include "platform/dos/real_mode_memory.h"

namespace platform {

// The object holds no state; lookups fetch the block's segment from the PSP again.
inline Environment process_environment() { return Environment(); }

// Nothing is copied, so two reads of one address may differ.
inline RealModeMemory real_mode_memory() { return RealModeMemory(); }

// Status 3 makes AX 4C03h; no destructors run.
[[noreturn]] inline void end_process(uint8_t status) { cpu::dos_terminate(status); }

}  // namespace platform

#endif
