#include "platform/host/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

uint8_t address_space[RealModeMemory::ADDRESS_SPACE];

[[noreturn]] void fail(HostFailure status, const char* path, const char* problem) {
  fprintf(stderr, "census: memory image %s: %s\n", path, problem);
  end_process(status);
}

// Reads up to `size` bytes; returns how many the file held, or -1.
ssize_t read_up_to(int fd, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, out + done, size - done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

Environment process_environment() { return Environment(environ); }

RealModeMemory real_mode_memory() {
  const char* path = getenv(MEMORY_IMAGE_VARIABLE);
  if (path == nullptr || *path == '\0') {
    fprintf(stderr, "census: %s is not set: no memory image to read\n", MEMORY_IMAGE_VARIABLE);
    end_process(IMAGE_NOT_NAMED);
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(IMAGE_UNREADABLE, path, strerror(errno));
  const ssize_t size = read_up_to(fd, address_space, sizeof address_space);
  const int read_errno = errno;
  close(fd);
  if (size < 0) fail(IMAGE_UNREADABLE, path, strerror(read_errno));
  if (static_cast<size_t>(size) < RealModeMemory::IMAGE_MINIMUM) {
    fail(IMAGE_TOO_SHORT, path, "shorter than 1 MiB (1048576 bytes)");
  }
  lay_out_address_space(address_space, static_cast<size_t>(size), address_space);
  return RealModeMemory(address_space);
}

void end_process(uint8_t status) { _exit(status); }

}  // namespace platform
