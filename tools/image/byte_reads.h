// For the memories of the tests and fuzzers that answer read_byte
// themselves: the walk's other three reads, made of byte reads in address
// order, each offset wrapping inside its segment.
//
//   class MyMemory : public census_image::ByteReads<MyMemory> {
//    public:
//     uint8_t read_byte(census::FarPtr at) const;
//   };
#ifndef CENSUS_TOOLS_IMAGE_BYTE_READS_H
#define CENSUS_TOOLS_IMAGE_BYTE_READS_H

#include <stdint.h>

#include "census/far_ptr.h"

namespace census_image {

template <typename Memory>
class ByteReads {
 public:
  uint16_t read_word(census::FarPtr at) const {
    const uint8_t low = memory().read_byte(at);
    const uint8_t high = memory().read_byte(census::plus(at, 1));
    return static_cast<uint16_t>(low | high << 8);
  }
  census::FarPtr read_far_ptr(census::FarPtr at) const {
    const uint16_t offset = read_word(at);
    return census::FarPtr{offset, read_word(census::plus(at, 2))};
  }
  void read_bytes(census::FarPtr at, uint16_t count, uint8_t* out) const {
    for (uint16_t i = 0; i < count; ++i) out[i] = memory().read_byte(census::plus(at, i));
  }

 private:
  const Memory& memory() const { return static_cast<const Memory&>(*this); }
};

}  // namespace census_image

#endif
