#include <io.h>
#include <string.h>
#include <windows.h>

#include "platform/host/memory_image.h"
#include "platform/host/stream_wait.h"
#include "platform/host/windows_host.h"

namespace platform {
namespace {

// A stream read ahead by a thread of its own, which blocks in ReadFile as
// long as the writer makes it; the program's reads wait on what it has
// read, with a timeout.  (PeekNamedPipe would spare the thread, but not
// every pipe answers it, wine's among them, and consoles and devices never
// do.)  The thread reads again only once the program has taken every byte
// it read, so the two never touch the buffer at once.
struct ReadAhead {
  HANDLE handle = nullptr;
  HANDLE thread = nullptr;
  int fd = -1;
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE filled = CONDITION_VARIABLE_INIT;
  CONDITION_VARIABLE drained = CONDITION_VARIABLE_INIT;
  uint8_t buffer[1 << 16];
  DWORD length = 0;
  DWORD taken = 0;
  bool ended = false;
  DWORD error = 0;
  bool thread_done = false;
};

DWORD WINAPI read_ahead(void* argument) {
  ReadAhead& stream = *static_cast<ReadAhead*>(argument);
  AcquireSRWLockExclusive(&stream.lock);
  while (!stream.ended && stream.error == 0) {
    while (stream.taken < stream.length) SleepConditionVariableSRW(&stream.drained, &stream.lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&stream.lock);
    DWORD got = 0;
    const BOOL read = ReadFile(stream.handle, stream.buffer, sizeof stream.buffer, &got, nullptr);
    const DWORD error = read ? 0 : GetLastError();
    AcquireSRWLockExclusive(&stream.lock);
    stream.taken = 0;
    stream.length = got;
    // a pipe whose writer closed it reports a broken pipe: its end
    if (read ? got == 0 : error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
      stream.ended = true;
    } else if (!read) {
      stream.error = error;
    }
    WakeConditionVariable(&stream.filled);
  }
  stream.thread_done = true;
  ReleaseSRWLockExclusive(&stream.lock);
  return 0;
}

// One image is read at a time, each stream once: the reader of the stream
// being read, made at its first read.  A reader left inside a read is
// never freed: its thread still writes to it.
ReadAhead* current = nullptr;

ReadAhead* reader_for(int fd, const char*& problem) {
  if (current != nullptr && current->fd == fd) return current;
  ReadAhead* stream = new ReadAhead;
  stream->fd = fd;
  stream->handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  stream->thread = CreateThread(nullptr, 0, read_ahead, stream, 0, nullptr);
  if (stream->thread == nullptr) {
    problem = windows_problem(GetLastError());
    delete stream;
    return nullptr;
  }
  current = stream;
  return stream;
}

}  // namespace

ssize_t read_stream(int fd, uint8_t* out, size_t size, const char*& problem) {
  ReadAhead* stream = reader_for(fd, problem);
  if (stream == nullptr) return -1;
  AcquireSRWLockExclusive(&stream->lock);
  const ULONGLONG deadline = GetTickCount64() + IMAGE_WAIT_SECONDS * 1000;
  ssize_t result = 0;
  for (;;) {
    if (stream->taken < stream->length) {
      const DWORD held = stream->length - stream->taken;
      const DWORD count = size < held ? static_cast<DWORD>(size) : held;
      memcpy(out, stream->buffer + stream->taken, count);
      stream->taken += count;
      if (stream->taken == stream->length) WakeConditionVariable(&stream->drained);
      result = static_cast<ssize_t>(count);
      break;
    }
    if (stream->error != 0) {
      problem = windows_problem(stream->error);
      result = -1;
      break;
    }
    if (stream->ended) break;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) {
      result = STREAM_QUIET;
      break;
    }
    SleepConditionVariableSRW(&stream->filled, &stream->lock, static_cast<DWORD>(deadline - now), 0);
  }
  ReleaseSRWLockExclusive(&stream->lock);
  return result;
}

bool stop_reading_stream(int fd) {
  if (current == nullptr || current->fd != fd) return true;  // never read
  ReadAhead* stream = current;
  current = nullptr;
  AcquireSRWLockExclusive(&stream->lock);
  const bool done = stream->thread_done;
  ReleaseSRWLockExclusive(&stream->lock);
  if (done) {
    // Its thread is past its last touch of the reader; it is joined, so
    // that no thread of it is still on its way out when the process ends
    // (wine then may kill the process rather than let it exit).
    WaitForSingleObject(stream->thread, INFINITE);
    CloseHandle(stream->thread);
    delete stream;
  }
  return done;
}

}  // namespace platform
