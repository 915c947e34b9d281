/*
 * Makes, empties and releases the address space that successive loads fill.
 */
#include "platform/host/memory_image.h"

#include "platform/host/address_space_pages.h"

namespace platform {
MemoryImage::MemoryImage() {
  space_ = allocate_address_space(RealModeMemory::ADDRESS_SPACE);
  problem_[0] = '\0';
  format_[0] = '\0';
}

MemoryImage::~MemoryImage() { release_address_space(space_, RealModeMemory::ADDRESS_SPACE); }

void MemoryImage::clear() {
  held_.clear();
  // With no runs held, this makes memory() treat every byte as a hole.
  complete_ = false;
  wraps_at_1mib_ = false;
  cpu_ = CpuState{};
  holes_ = ReadRecord{};
}

}  // namespace platform
