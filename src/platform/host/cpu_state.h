// The state of the CPU when a dump was taken, as far as the dump records it
// (QEMU's ELF cores carry it in a note of their own; raw dumps do not).
// DOS programs see memory by linear address: in real mode and in V86 mode
// without paging that is physical memory, with paging (a memory manager such
// as EMM386) it is what the page tables map.
#ifndef CENSUS_PLATFORM_HOST_CPU_STATE_H
#define CENSUS_PLATFORM_HOST_CPU_STATE_H

#include <stdint.h>

namespace platform {

struct CpuState {
  enum Mode : uint8_t { NOT_RECORDED, REAL, V86, PROTECTED };
  Mode mode = NOT_RECORDED;
  bool paging = false;

  bool recorded() const { return mode != NOT_RECORDED; }
  // "real", "v86", "protected": a key for machines to read
  const char* mode_key() const { return mode == REAL ? "real" : mode == V86 ? "v86" : "protected"; }
  // "real mode", "V86 mode", "protected mode"
  const char* mode_text() const { return mode == REAL ? "real mode" : mode == V86 ? "V86 mode" : "protected mode"; }
};

}  // namespace platform

#endif
