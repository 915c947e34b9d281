#include "platform/host/stream_wait.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/memory_image.h"

namespace platform {
namespace {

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

}  // namespace

ssize_t read_stream(int fd, uint8_t* out, size_t size, const char*& problem) {
  for (;;) {
    // On a FIFO whose writer has not yet opened it, a read would report the
    // end at once, where poll waits for the writer.
    if (!wait_for_input(fd)) return STREAM_QUIET;
    const ssize_t got = read(fd, out, size);
    if (got >= 0) return got;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      problem = strerror(errno);
      return -1;
    }
  }
}

}  // namespace platform
