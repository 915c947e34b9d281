#include "platform/host/platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/host/memory_image.h"

extern char** environ;

namespace platform {
namespace {

uint8_t address_space[RealModeMemory::ADDRESS_SPACE];

[[noreturn]] void fail(HostFailure status, const char* path, const char* problem) {
  fprintf(stderr, "census: memory image %s: %s\n", path, problem);
  end_process(status);
}

}  // namespace

Environment process_environment() { return Environment(environ); }

RealModeMemory real_mode_memory() {
  const char* path = getenv(MEMORY_IMAGE_VARIABLE);
  if (path == nullptr || *path == '\0') {
    fprintf(stderr, "census: %s is %s: no memory image to read\n", MEMORY_IMAGE_VARIABLE,
            path == nullptr ? "not set" : "empty");
    end_process(IMAGE_NOT_NAMED);
  }
  const ImageLoad load = load_memory_image(path, address_space);
  if (load.outcome == ImageLoad::UNREADABLE) fail(IMAGE_UNREADABLE, path, load.problem);
  if (load.outcome == ImageLoad::TOO_SHORT) fail(IMAGE_TOO_SHORT, path, load.problem);
  return RealModeMemory(address_space);
}

void end_process(uint8_t status) { _exit(status); }

}  // namespace platform
