#include "platform/host/platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/host/memory_image.h"

extern char** environ;

namespace platform {
namespace {

MemoryImage* image = nullptr;
const char* image_path = nullptr;

[[noreturn]] void fail(HostFailure status, const char* path, const char* problem) {
  fprintf(stderr, "census: memory image %s: %s\n", path, problem);
  _exit(status);
}

}  // namespace

Environment process_environment() { return Environment(environ); }

RealModeMemory real_mode_memory() {
  const char* path = getenv(MEMORY_IMAGE_VARIABLE);
  if (path == nullptr || *path == '\0') {
    fprintf(stderr, "census: %s is %s: no memory image to read\n", MEMORY_IMAGE_VARIABLE,
            path == nullptr ? "not set" : "empty");
    _exit(IMAGE_NOT_NAMED);
  }
  image = new MemoryImage;  // lives until the process ends
  image_path = path;
  const ImageLoad load = load_memory_image(path, *image);
  if (load.outcome == ImageLoad::TOO_SHORT) fail(IMAGE_TOO_SHORT, path, load.problem);
  if (load.outcome != ImageLoad::LOADED) fail(IMAGE_UNREADABLE, path, load.problem);
  return image->memory();
}

void end_process(uint8_t status) {
  if (image != nullptr && image->memory().hole_read()) {
    const RealModeMemory memory = image->memory();
    const LinearRange lacking = memory.lacking_range(memory.first_hole());
    fprintf(stderr,
            "census: memory image %s: the walk read linear %06X, which the dump does not hold "
            "(it lacks %06X-%06X), so the total is not known\n",
            image_path, memory.first_hole(), lacking.first, lacking.last);
    _exit(IMAGE_HOLE_READ);
  }
  _exit(status);
}

}  // namespace platform
