// Where the bytes of a memory image come from, for the format reading:
// a regular file (read where asked), a stream (read forward only, each byte
// once), a gzip stream around either, or bytes already in memory.
#ifndef CENSUS_PLATFORM_HOST_IMAGE_INPUT_H
#define CENSUS_PLATFORM_HOST_IMAGE_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <zlib.h>

#include "platform/host/memory_image.h"

namespace platform {

class ImageInput {
 public:
  virtual ~ImageInput() = default;
  // Reads up to `size` bytes at byte `offset` of the input into `out`.
  // Returns how many; fewer than asked only at the input's end; -1 when it
  // fails, with problem() saying why.
  virtual int64_t read_at(uint64_t offset, uint8_t* out, size_t size) = 0;
  // The input's length, when known before reading it (a regular file);
  // else -1.
  virtual int64_t known_size() const { return -1; }
  // The last read ended early because the source paused (delivered nothing
  // for IMAGE_WAIT_SECONDS after some bytes), not because it ended.
  virtual bool paused() const { return false; }
  const char* problem() const { return problem_; }

 protected:
  const char* problem_ = "";
};

// Bytes in memory, read where asked.
class BufferInput : public ImageInput {
 public:
  BufferInput(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  int64_t read_at(uint64_t offset, uint8_t* out, size_t size) override;
  int64_t known_size() const override { return static_cast<int64_t>(size_); }

 private:
  const uint8_t* bytes_;
  size_t size_;
};

// A regular file, read where asked (read_at is the host's own:
// image_source_posix.cpp, image_source_windows.cpp).
class FileInput : public ImageInput {
 public:
  // The input is the file's bytes from `base` on, `size` of them.
  FileInput(int fd, int64_t base, int64_t size) : fd_(fd), base_(base), size_(size) {}
  int64_t read_at(uint64_t offset, uint8_t* out, size_t size) override;
  int64_t known_size() const override { return size_; }

 private:
  int fd_;
  int64_t base_;
  int64_t size_;
};

// An input that can only be read forward.  Offsets ahead are reached by
// reading and dropping the bytes between, up to FORWARD_READ_BOUND; its first
// HEAD bytes are kept, so that the format reading can look at the start and
// then read it again.
class ForwardInput : public ImageInput {
 public:
  static constexpr size_t HEAD = 4096;
  int64_t read_at(uint64_t offset, uint8_t* out, size_t size) override;
  // Reads on, dropping the bytes, to the input's end or for `limit` bytes;
  // false when that fails (problem() says why).
  bool read_on(uint64_t limit);

 protected:
  // The next bytes of the input, at most `size`: how many, 0 at its end, -1
  // when it fails (problem_ set).
  virtual ssize_t pull(uint8_t* out, size_t size) = 0;
  uint64_t delivered() const { return position_; }

 private:
  ssize_t pull_next(uint8_t* out, size_t size);
  uint8_t head_[HEAD];
  uint8_t dropped_[1 << 16];
  uint64_t position_ = 0;
};

// A pipe, FIFO, socket, terminal or device, read as it delivers.
class StreamInput : public ForwardInput {
 public:
  explicit StreamInput(int fd) : fd_(fd) {}
  bool paused() const override { return paused_; }

 protected:
  ssize_t pull(uint8_t* out, size_t size) override;

 private:
  int fd_;
  bool paused_ = false;
};

// The inflated bytes of a gzip stream (one member or several in a row).
class GzipInput : public ForwardInput {
 public:
  explicit GzipInput(ImageInput& compressed);
  ~GzipInput() override;
  bool paused() const override { return compressed_.paused(); }
  GzipInput(const GzipInput&) = delete;
  GzipInput& operator=(const GzipInput&) = delete;

 protected:
  ssize_t pull(uint8_t* out, size_t size) override;

 private:
  bool refill();
  ImageInput& compressed_;
  uint64_t compressed_read_ = 0;
  bool compressed_ended_ = false;
  bool finished_ = false;
  bool ready_ = false;
  z_stream stream_{};
  uint8_t buffer_[1 << 16];
  char message_[96];
};

// The format reading: fills `image` from `input`.
ImageLoad read_memory_image(ImageInput& input, MemoryImage& image);

}  // namespace platform

#endif
