// A real-mode address: segment:offset, linear = segment * 16 + offset.
//
// This is the one place where segment:offset is made and moved.  An address
// plus k keeps its segment and wraps its offset modulo 65536, as the 8086
// does for every operand; nothing here ever carries into the segment.
//
// The members are laid out offset first, then segment, which is also the
// order in which a far pointer is stored in memory.
#ifndef CENSUS_FAR_PTR_H
#define CENSUS_FAR_PTR_H

#include <stdint.h>

namespace census {

struct FarPtr {
  uint16_t offset;
  uint16_t segment;
};

constexpr FarPtr make_far_ptr(uint16_t segment, uint16_t offset) {
  return FarPtr{offset, segment};
}

constexpr FarPtr plus(FarPtr at, uint16_t k) {
  return FarPtr{static_cast<uint16_t>(at.offset + k), at.segment};
}

// A word as memory holds it: little-endian.
constexpr uint16_t word_from_bytes(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// A far pointer as memory holds it: the offset word, then the segment word.
constexpr FarPtr far_ptr_from_bytes(const uint8_t* bytes) {
  return FarPtr{word_from_bytes(bytes), word_from_bytes(bytes + 2)};
}

constexpr uint32_t linear_address(FarPtr at) {
  return (static_cast<uint32_t>(at.segment) << 4) + at.offset;
}

constexpr bool operator==(FarPtr a, FarPtr b) {
  return a.segment == b.segment && a.offset == b.offset;
}

constexpr bool operator!=(FarPtr a, FarPtr b) { return !(a == b); }

}  // namespace census

#endif
