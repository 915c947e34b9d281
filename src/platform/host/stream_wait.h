// Reading a stream (a pipe, FIFO, socket, terminal or device) without
// waiting on it for ever: each read waits at most IMAGE_WAIT_SECONDS for the
// stream to deliver bytes or its end.  One file per host supplies it:
// stream_wait_posix.cpp (poll), stream_wait_windows.cpp (a thread that
// reads ahead, since Windows has no wait on a pipe's or a console's bytes
// that every kind of handle answers).
#ifndef CENSUS_PLATFORM_HOST_STREAM_WAIT_H
#define CENSUS_PLATFORM_HOST_STREAM_WAIT_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

namespace platform {

// What read_stream returns when the stream delivered nothing in the wait.
constexpr ssize_t STREAM_QUIET = -2;

// Up to `size` of the next bytes of the stream on descriptor `fd`: how many,
// 0 at its end, STREAM_QUIET, or -1 when the read fails (`problem` then
// says why).
ssize_t read_stream(int fd, uint8_t* out, size_t size, const char*& problem);

}  // namespace platform

#endif
