// A stream to write to and take the bytes back from, on POSIX: a memory
// stream (open_memstream), as cheap as the fuzzers need it.
#ifndef CENSUS_TESTS_SUPPORT_SCRATCH_STREAM_POSIX_H
#define CENSUS_TESTS_SUPPORT_SCRATCH_STREAM_POSIX_H

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace census_test {

class ScratchStream {
 public:
  ScratchStream() : stream_(open_memstream(&text_, &length_)) {
    if (stream_ == nullptr) abort();  // no memory for the stream: nothing to test
  }
  ScratchStream(const ScratchStream&) = delete;
  ScratchStream& operator=(const ScratchStream&) = delete;
  FILE* stream() const { return stream_; }
  // What was written, once; the stream is closed.
  std::string taken() {
    fclose(stream_);
    std::string written(text_, length_);
    free(text_);
    return written;
  }

 private:
  char* text_ = nullptr;
  size_t length_ = 0;
  FILE* stream_;
};

}  // namespace census_test

#endif
