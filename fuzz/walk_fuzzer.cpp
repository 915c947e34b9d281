// The walk over arbitrary memory.
//
// Input: two bytes of vector number (little-endian), then the contents of
// memory, repeated to fill the address space, so that links land on bytes
// of the input wherever they point and chains can loop through aliases.
// The walk must end; it is run through the host memory (which reads whole
// headers from one block where it can) and through a memory that offers
// only the four reads, byte by byte; both must agree with a slow reference
// that keeps the set of handlers visited.  AddressSanitizer sees any read
// outside the address space.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <vector>

#include "census/driver_chain.h"
#include "fuzz/tiled_space.h"
#include "platform/host/real_mode_memory.h"
#include "tools/image/byte_reads.h"

namespace {

using census::FarPtr;

// The four reads only, each made of byte reads with the offset wrapping.
class ByteMemory : public census_image::ByteReads<ByteMemory> {
 public:
  explicit ByteMemory(const std::vector<uint8_t>& space) : space_(space) {}
  uint8_t read_byte(FarPtr at) const { return space_.at(census::linear_address(at)); }

 private:
  const std::vector<uint8_t>& space_;
};

uint16_t reference_walk(uint16_t number, const ByteMemory& memory) {
  std::set<uint32_t> visited;
  FarPtr handler = memory.read_far_ptr(census::vector_entry_address(number));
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint16_t number = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint8_t* tile = data + 2;
  const size_t tile_size = size - 2;

  static std::vector<uint8_t> space(platform::RealModeMemory::ADDRESS_SPACE);
  fill_tiled(space, tile, tile_size);

  const uint16_t fast = census::walk_driver_chain(number, platform::RealModeMemory(space.data()));
  const ByteMemory bytes(space);
  if (census::walk_driver_chain(number, bytes) != fast) abort();
  if (reference_walk(number, bytes) != fast) abort();
  return 0;
}
