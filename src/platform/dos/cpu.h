// The few real-mode instructions the census needs, one inline function each.
//
// The compiler emits 16-bit code with 32-bit operand prefixes (it needs a
// 386 in real mode) and uses DS and ES for itself, so foreign memory is read
// through FS, with a 16-bit BX address that wraps inside the segment exactly
// as on an 8086.  Every read is volatile: it happens when and as often as the
// source says, one byte at a time.
#ifndef CENSUS_PLATFORM_DOS_CPU_H
#define CENSUS_PLATFORM_DOS_CPU_H

#include <stdint.h>

namespace platform {
namespace cpu {

inline uint8_t read_far_byte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%w2), %0" : "=q"(value) : "r"(segment), "b"(offset));
  return value;
}

// A word of the program's own segment (the PSP, in a .COM).
inline uint16_t read_near_word(uint16_t offset) {
  uint16_t value;
  asm volatile("movw (%w1), %w0" : "=r"(value) : "b"(offset));
  return value;
}

// INT 21h function 4Ch: terminate with return code.
[[noreturn]] inline void dos_terminate(uint8_t status) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00u | status)));
  __builtin_unreachable();
}

}  // namespace cpu
}  // namespace platform

#endif
