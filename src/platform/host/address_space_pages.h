// The pages that hold an image's address space, from the host's own page
// allocator: fresh zeros on a page boundary, as the file's bytes are in the
// page cache (copying into a block a few bytes past it runs several times
// slower on x86: 4 KiB aliasing).  One file per host supplies them
// (address_space_pages_posix.cpp, address_space_pages_windows.cpp).
#ifndef CENSUS_PLATFORM_HOST_ADDRESS_SPACE_PAGES_H
#define CENSUS_PLATFORM_HOST_ADDRESS_SPACE_PAGES_H

#include <stddef.h>
#include <stdint.h>

namespace platform {

// `size` bytes of zeros; ends the process when the host has not even that
// (about 1 MiB: a host without it runs nothing).
uint8_t* allocate_address_space(size_t size);
void release_address_space(uint8_t* pages, size_t size);

}  // namespace platform

#endif
