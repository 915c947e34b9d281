// The byte and word reads the arena's walk, the List of Lists search and the
// owner rule make: of a linear address, or of segment:offset with the offset
// wrapping inside its segment, through a `Memory` offering read_byte(FarPtr)
// as the census's walk does.
#ifndef CENSUS_REPORT_MEMORY_READS_H
#define CENSUS_REPORT_MEMORY_READS_H

#include <stdint.h>

#include "census/far_ptr.h"

namespace census_report {
namespace detail {

template <typename Memory>
uint8_t linear_byte(const Memory& memory, uint32_t linear) {
  return memory.read_byte(census::make_far_ptr(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)));
}
template <typename Memory>
uint16_t linear_word(const Memory& memory, uint32_t linear) {
  return static_cast<uint16_t>(linear_byte(memory, linear) | linear_byte(memory, linear + 1) << 8);
}
template <typename Memory>
uint8_t far_byte(const Memory& memory, uint16_t segment, uint16_t offset) {
  return memory.read_byte(census::make_far_ptr(segment, offset));
}
template <typename Memory>
uint16_t far_word(const Memory& memory, uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(far_byte(memory, segment, offset) |
                               far_byte(memory, segment, static_cast<uint16_t>(offset + 1)) << 8);
}

}  // namespace detail
}  // namespace census_report

#endif
