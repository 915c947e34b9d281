// The census on a host, over a saved memory image.
//
// The image is the file named by KVR_MEMORY_IMAGE.  A host failure is not a
// census result: it prints one line on standard error and ends the process
// with one of the statuses below.  The census itself never writes anything.
#ifndef CENSUS_PLATFORM_HOST_PLATFORM_H
#define CENSUS_PLATFORM_HOST_PLATFORM_H

#include <stdint.h>
#include <stdio.h>

#include "platform/host/environment.h"
#include "platform/host/memory_image.h"
#include "platform/host/real_mode_memory.h"

namespace platform {

constexpr char MEMORY_IMAGE_VARIABLE[] = "KVR_MEMORY_IMAGE";

enum HostFailure : uint8_t {
  IMAGE_NOT_NAMED = 120,   // KVR_MEMORY_IMAGE unset or empty
  IMAGE_UNREADABLE = 121,  // the file cannot be opened or read, pauses, is damaged, or is refused
                           // (a physical dump that does not show the upper memory the walk read)
  IMAGE_TOO_SHORT = 122,   // a raw image is not whole: less than 1 MiB, or cut short before 10FFF0h
  IMAGE_HOLE_READ = 123,   // the walk read a byte the image does not hold
};

Environment process_environment();

// The file KVR_MEMORY_IMAGE names: `path` is null when the variable is unset
// or empty, and `absence` then says which ("not set", "empty").
struct NamedImage {
  const char* path;
  const char* absence;
};
NamedImage named_memory_image();

// The image, read once; on failure ends the process as above.
const MemoryImage& memory_image();

// What `walk` returns over the image's memory: a WholeRealModeMemory when
// the image holds every byte (the reads then test nothing), else a
// RealModeMemory that notes the holes it reads.
template <typename Walk>
uint8_t over_real_mode_memory(Walk walk) {
  const MemoryImage& image = memory_image();
  return image.holds_every_byte() ? walk(image.whole_memory()) : walk(image.memory());
}

// A rule by which the program refuses, as the run ends, an image whose
// count would rest on memory the image does not hold: `refuses` is asked
// with the image and the vector the census counted; when it refuses, the
// process writes "census: memory image NAME: " and then `write_reason`'s
// words, and ends with IMAGE_UNREADABLE.  The host census sets the rule it
// shares with census-report (host_census/main.cpp); none is set otherwise.
struct ImageRefusal {
  bool (*refuses)(const MemoryImage& image, uint16_t number);
  void (*write_reason)(FILE* out);
};
void refuse_images_by(ImageRefusal rule);

// Ends the process with `status`, the census's result, unless a read of the
// image's memory touched a byte the image does not hold: then the total is
// not known, and the process ends with IMAGE_HOLE_READ; or unless the rule
// the program set refuses the image (for the host census: the dump does not
// show the upper memory DOS's blocks lead into and the walk read there,
// report/physical_dump.h): then it ends with IMAGE_UNREADABLE.
[[noreturn]] void end_process(uint8_t status);

}  // namespace platform

#endif
