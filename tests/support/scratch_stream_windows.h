// A stream to write to and take the bytes back from, on Windows, which has
// no memory stream: a temporary file, binary, removed when it is closed.
#ifndef CENSUS_TESTS_SUPPORT_SCRATCH_STREAM_WINDOWS_H
#define CENSUS_TESTS_SUPPORT_SCRATCH_STREAM_WINDOWS_H

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <string>

namespace census_test {

class ScratchStream {
 public:
  ScratchStream() {
    wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"cen", 0, name) == 0) abort();
    stream_ = _wfopen(name, L"w+bD");  // D: the file goes when the stream is closed
    if (stream_ == nullptr) abort();
  }
  ScratchStream(const ScratchStream&) = delete;
  ScratchStream& operator=(const ScratchStream&) = delete;
  FILE* stream() const { return stream_; }
  std::string taken() {
    std::string written;
    char block[1 << 14];
    fflush(stream_);
    rewind(stream_);
    for (size_t got; (got = fread(block, 1, sizeof block, stream_)) > 0;) written.append(block, got);
    fclose(stream_);
    return written;
  }

 private:
  FILE* stream_;
};

}  // namespace census_test

#endif
