#include "platform/host/memory_image.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/real_mode_memory.h"

namespace platform {
namespace {

constexpr char NOTHING_DELIVERED[] = "nothing to read for 5 seconds (a FIFO with no writer?)";
static_assert(IMAGE_WAIT_SECONDS == 5, "NOTHING_DELIVERED names the wait");

// Waits until `fd` has bytes or an end to report; false after the wait ran out.
bool wait_for_input(int fd) {
  pollfd watched{fd, POLLIN, 0};
  for (;;) {
    const int ready = poll(&watched, 1, IMAGE_WAIT_SECONDS * 1000);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the read that follows reports it
  }
}

// Reads up to `size` bytes from a descriptor opened without blocking.
// Returns how many the source held, or -1 with `problem` set.  Each read
// waits for input first: on a FIFO whose writer has not yet opened it, a
// read would report the end at once, where poll waits for the writer.
ssize_t read_up_to(int fd, uint8_t* out, size_t size, const char*& problem) {
  size_t done = 0;
  while (done < size) {
    if (!wait_for_input(fd)) {
      problem = NOTHING_DELIVERED;
      return -1;
    }
    const ssize_t got = read(fd, out + done, size - done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      problem = strerror(errno);
      return -1;
    }
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

ImageLoad load_memory_image(const char* path, uint8_t* space) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ImageLoad{ImageLoad::UNREADABLE, strerror(errno)};
  const char* problem = nullptr;
  const ssize_t size = read_up_to(fd, space, RealModeMemory::ADDRESS_SPACE, problem);
  close(fd);
  if (size < 0) return ImageLoad{ImageLoad::UNREADABLE, problem};
  if (static_cast<size_t>(size) < RealModeMemory::IMAGE_MINIMUM) {
    return ImageLoad{ImageLoad::TOO_SHORT, "shorter than 1 MiB (1048576 bytes)"};
  }
  lay_out_address_space(space, static_cast<size_t>(size), space);
  return ImageLoad{ImageLoad::LOADED, nullptr};
}

}  // namespace platform
