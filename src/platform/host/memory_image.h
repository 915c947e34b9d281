// Reading a saved memory image into the address space of a host, shared by
// the host census and the chain report.
//
// The image is a raw dump, byte i at linear address i, of at least
// RealModeMemory::IMAGE_MINIMUM bytes; a longer one is read up to
// RealModeMemory::ADDRESS_SPACE bytes.  The file may be anything that can be
// read: a regular file, a pipe or FIFO, /dev/stdin.  A source that delivers
// nothing for IMAGE_WAIT_SECONDS (a FIFO that no process writes, a terminal)
// is not waited on for ever: it fails as unreadable.
#ifndef CENSUS_PLATFORM_HOST_MEMORY_IMAGE_H
#define CENSUS_PLATFORM_HOST_MEMORY_IMAGE_H

#include <stdint.h>

namespace platform {

constexpr int IMAGE_WAIT_SECONDS = 5;

struct ImageLoad {
  enum Outcome : uint8_t { LOADED, UNREADABLE, TOO_SHORT };
  Outcome outcome;
  const char* problem;  // for a reader, when not LOADED
};

// Fills `space` (RealModeMemory::ADDRESS_SPACE bytes) from the image at
// `path`, laid out as lay_out_address_space does.
ImageLoad load_memory_image(const char* path, uint8_t* space);

}  // namespace platform

#endif
