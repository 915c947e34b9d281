// The real-mode address space of a saved machine, on a host that has none.
//
// The space is ADDRESS_SPACE bytes, byte i at linear address i, which covers
// every segment:offset (FFFF:FFFF is linear 0x10FFEF).  It is made once from
// a memory image, a raw dump with byte i at linear address i, of at least
// IMAGE_MINIMUM bytes.  Linear addresses at or past the image's end read the
// byte at (address mod 1 MiB), as an 8086's twenty address lines wrap.
//
// Reads that stay inside their segment take one contiguous load; those that
// would pass offset FFFF continue at offset 0000 of the same segment.
#ifndef CENSUS_PLATFORM_HOST_REAL_MODE_MEMORY_H
#define CENSUS_PLATFORM_HOST_REAL_MODE_MEMORY_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "census/far_ptr.h"

namespace platform {

using census::FarPtr;

class RealModeMemory {
 public:
  static constexpr uint32_t ADDRESS_SPACE = 0x10FFF0;
  static constexpr uint32_t IMAGE_MINIMUM = 0x100000;

  // `space` holds ADDRESS_SPACE bytes and outlives the view.
  explicit RealModeMemory(const uint8_t* space) : space_(space) {}

  uint8_t read_byte(FarPtr at) const { return space_[census::linear_address(at)]; }

  uint16_t read_word(FarPtr at) const {
    if (const uint8_t* bytes = contiguous(at, 2)) return census::word_from_bytes(bytes);
    return static_cast<uint16_t>(read_byte(at) | read_byte(census::plus(at, 1)) << 8);
  }

  FarPtr read_far_ptr(FarPtr at) const {
    if (const uint8_t* bytes = contiguous(at, 4)) return census::far_ptr_from_bytes(bytes);
    return FarPtr{read_word(at), read_word(census::plus(at, 2))};
  }

  void read_bytes(FarPtr at, uint16_t count, uint8_t* out) const {
    if (const uint8_t* bytes = contiguous(at, count)) {
      memcpy(out, bytes, count);
      return;
    }
    for (uint16_t i = 0; i < count; ++i) out[i] = read_byte(census::plus(at, i));
  }

  // The `length` bytes from `at` in one block, or nullptr where they would
  // pass offset FFFF and so continue at offset 0000.
  const uint8_t* contiguous(FarPtr at, uint16_t length) const {
    return at.offset <= 0x10000u - length ? space_ + census::linear_address(at) : nullptr;
  }

 private:
  const uint8_t* space_;
};

// Lays out the address space from the first `size` bytes of an image, which
// must be at least IMAGE_MINIMUM; bytes of the image past the address space
// are not used.
void lay_out_address_space(const uint8_t* image, size_t size, uint8_t* space);

}  // namespace platform

#endif
