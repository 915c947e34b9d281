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

#include <vector>

#include "census/driver_chain.h"
#include "fuzz/tiled_space.h"
#include "platform/host/real_mode_memory.h"
#include "tests/support/reference_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint16_t number = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint8_t* tile = data + 2;
  const size_t tile_size = size - 2;

  static std::vector<uint8_t> space(platform::RealModeMemory::ADDRESS_SPACE);
  fill_tiled(space, tile, tile_size);

  const uint16_t fast = census::walk_driver_chain(number, platform::RealModeMemory(space.data()));
  const census_test::ByteMemory bytes(space);
  if (census::walk_driver_chain(number, bytes) != fast) abort();
  if (census_test::reference_walk(number, bytes) != fast) abort();
  return 0;
}
