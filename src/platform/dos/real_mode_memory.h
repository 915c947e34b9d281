// The machine's own real-mode memory, read directly and one byte at a time:
// on DOS the smallest code wins, and a word read at offset FFFF would fault
// on a 386 instead of wrapping.
#ifndef CENSUS_PLATFORM_DOS_REAL_MODE_MEMORY_H
#define CENSUS_PLATFORM_DOS_REAL_MODE_MEMORY_H

#include <stdint.h>

#include "census/far_ptr.h"
#include "platform/dos/cpu.h"

namespace platform {

using census::FarPtr;

class RealModeMemory {
 public:
  uint8_t read_byte(FarPtr at) const { return cpu::read_far_byte(at.segment, at.offset); }

  uint16_t read_word(FarPtr at) const {
    return static_cast<uint16_t>(read_byte(at) | read_byte(census::plus(at, 1)) << 8);
  }

  // Four byte reads gathered into one value, highest byte first.
  FarPtr read_far_ptr(FarPtr at) const {
    uint32_t bytes = 0;
    for (uint16_t k = 4; k-- != 0;) bytes = bytes << 8 | read_byte(census::plus(at, k));
    return FarPtr{static_cast<uint16_t>(bytes), static_cast<uint16_t>(bytes >> 16)};
  }

  void read_bytes(FarPtr at, uint16_t count, uint8_t* out) const {
    for (uint16_t i = 0; i < count; ++i) out[i] = read_byte(census::plus(at, i));
  }
};

}  // namespace platform

#endif
