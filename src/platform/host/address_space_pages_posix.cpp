/*
 * Maps private anonymous memory, which the kernel zero-fills, and unmaps it again.
 */
#include "platform/host/address_space_pages.h"

#include <stdlib.h>
#include <sys/mman.h>

namespace platform {

uint8_t* allocate_address_space(size_t size) {
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not as a null pointer.
  if (pages == MAP_FAILED) abort();
  return static_cast<uint8_t*>(pages);
}

void release_address_space(uint8_t* pages, size_t size) { munmap(pages, size); }

}  // namespace platform
