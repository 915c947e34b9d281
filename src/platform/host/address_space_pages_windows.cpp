/*
 * Reserves and commits zeroed pages in one call, and frees them whole.
 */
#include "platform/host/address_space_pages.h"

#include <stdlib.h>
#include <windows.h>

namespace platform {

uint8_t* allocate_address_space(size_t size) {
  void* pages = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (pages == nullptr) abort();
  return static_cast<uint8_t*>(pages);
}

// MEM_RELEASE requires size 0 and the exact base VirtualAlloc returned.
void release_address_space(uint8_t* pages, size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace platform
