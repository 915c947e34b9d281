/*
 * Builds the flat address space from a raw image, filling what lies past the image's end with
 * bytes from 1 MiB lower.
 */
#include "platform/host/real_mode_memory.h"

namespace platform {

void lay_out_address_space(const uint8_t* image, size_t size, uint8_t* space) {
  const size_t direct = size < RealModeMemory::ADDRESS_SPACE ? size : RealModeMemory::ADDRESS_SPACE;
  if (space != image) memcpy(space, image, direct);
  // With `size` at least ADDRESS_WRAP the source index cannot fall below 0; a 1 MiB image gives
  // byte 100000h from byte 0.
  for (size_t i = direct; i < RealModeMemory::ADDRESS_SPACE; ++i) {
    space[i] = space[i - RealModeMemory::ADDRESS_WRAP];
  }
}

LinearRange RealModeMemory::lacking_range(uint32_t linear) const {
  LinearRange lacking{0, ADDRESS_SPACE - 1};
  if (held_ == nullptr) return LinearRange{linear, linear};
  for (const LinearRange* run = held_; run < held_end_; ++run) {
    if (run->last < linear) lacking.first = run->last + 1;
    if (run->first > linear) {
      lacking.last = run->first - 1;
      break;
    }
  }
  return lacking;
}

}  // namespace platform
