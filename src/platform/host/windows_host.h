// What the Windows files of the host platform share: the end of a stream's
// reading (stream_wait_windows.cpp) and the words for a failure
// (image_source_windows.cpp).
#ifndef CENSUS_PLATFORM_HOST_WINDOWS_HOST_H
#define CENSUS_PLATFORM_HOST_WINDOWS_HOST_H

namespace platform {

// The reading of descriptor `fd` is over.  True when its handle may be
// closed; false while the read-ahead thread is still inside a read of it
// (a writer that paused): the handle then stays open until the process
// ends, since closing it under a read does not end that read everywhere.
bool stop_reading_stream(int fd);

// The texts the POSIX build gives for the same failures, so that both
// builds say the same; others as Windows words them.
const char* windows_problem(unsigned long error);

}  // namespace platform

#endif
