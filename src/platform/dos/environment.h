// The process environment under DOS: the environment block whose segment is
// the word at PSP:002C, 0 when there is none.
#ifndef CENSUS_PLATFORM_DOS_ENVIRONMENT_H
#define CENSUS_PLATFORM_DOS_ENVIRONMENT_H

#include <stdint.h>

#include "platform/dos/cpu.h"
#include "platform/environment_block.h"

namespace platform {

constexpr uint16_t PSP_ENVIRONMENT_SEGMENT = 0x2C;

// Read afresh each time, so that a position in the block is one word.
struct ProcessEnvironmentBlock {
  static uint16_t segment() { return cpu::read_near_word(PSP_ENVIRONMENT_SEGMENT); }
  static bool present() { return segment() != 0; }
  static uint8_t byte_at(uint16_t offset) { return cpu::read_far_byte(segment(), offset); }
};

using Environment = EnvironmentBlock<ProcessEnvironmentBlock>;

}  // namespace platform

#endif
