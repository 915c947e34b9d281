// The census's walk written the slow, plain way, for the tests and fuzzers
// to hold the core's walk (and everything built on it) against: it reads an
// address space byte by byte, offsets wrapping inside their segment, and
// stops at the first handler it has seen before by keeping the set of all
// it has visited, where the core needs no memory to tell.
#ifndef CENSUS_TESTS_SUPPORT_REFERENCE_WALK_H
#define CENSUS_TESTS_SUPPORT_REFERENCE_WALK_H

#include <stdint.h>

#include <set>
#include <vector>

#include "census/driver_chain.h"
#include "tools/image/byte_reads.h"

namespace census_test {

// An address space (platform::RealModeMemory::ADDRESS_SPACE bytes, laid out
// as an image's) that offers the walk's four reads, made of byte reads.
class ByteMemory : public census_image::ByteReads<ByteMemory> {
 public:
  explicit ByteMemory(const std::vector<uint8_t>& space) : space_(space) {}
  uint8_t read_byte(census::FarPtr at) const { return space_.at(census::linear_address(at)); }

 private:
  const std::vector<uint8_t>& space_;
};

inline uint16_t reference_walk(uint16_t number, const ByteMemory& memory) {
  std::set<uint32_t> visited;
  census::FarPtr handler = memory.read_far_ptr(census::vector_entry_address(number));
  uint16_t total = 0;
  while (visited.insert(static_cast<uint32_t>(handler.segment) << 16 | handler.offset).second) {
    for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
      if (memory.read_byte(census::plus(handler, static_cast<uint16_t>(census::SIGNATURE_OFFSET + i))) !=
          static_cast<uint8_t>(census::DRIVER_SIGNATURE[i])) {
        return total;
      }
    }
    total = static_cast<uint16_t>(total + memory.read_byte(census::plus(handler, census::COUNT_OFFSET)));
    handler = memory.read_far_ptr(census::plus(handler, census::LINK_OFFSET));
  }
  return total;
}

inline uint16_t reference_walk(uint16_t number, const std::vector<uint8_t>& space) {
  return reference_walk(number, ByteMemory(space));
}

}  // namespace census_test

#endif
