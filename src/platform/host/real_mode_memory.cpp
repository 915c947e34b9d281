#include "platform/host/real_mode_memory.h"

namespace platform {

void lay_out_address_space(const uint8_t* image, size_t size, uint8_t* space) {
  const size_t direct = size < RealModeMemory::ADDRESS_SPACE ? size : RealModeMemory::ADDRESS_SPACE;
  if (space != image) memcpy(space, image, direct);
  for (size_t i = direct; i < RealModeMemory::ADDRESS_SPACE; ++i) {
    space[i] = space[i - RealModeMemory::ADDRESS_WRAP];
  }
}

LinearRange RealModeMemory::lacking_range(uint32_t linear) const {
  LinearRange range{linear, linear};
  if (held_ == nullptr) return range;
  while (range.first > 0 && held_[range.first - 1] == 0) --range.first;
  while (range.last + 1 < ADDRESS_SPACE && held_[range.last + 1] == 0) ++range.last;
  return range;
}

}  // namespace platform
