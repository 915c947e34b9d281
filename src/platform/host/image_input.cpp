/*
 * Supplies an image's bytes through ImageInput's read_at, whatever the source. Memory and files
 * are read at the offset asked for, while the forward inputs share one read_at that turns offsets
 * into sequential reads. That read_at goes through pull_next, which calls the subclass's pull and
 * keeps position_ and head_ in step with what was delivered. GzipInput is both sides at once: it
 * inflates on pull and takes its compressed bytes from another ImageInput by read_at. A failure
 * travels up as -1 with problem_ set.
 */
#include "platform/host/image_input.h"

#include <errno.h>
#include <inttypes.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char NOTHING_DELIVERED[] =
    "nothing delivered for 5 seconds: no writer, or one slower to start than that (save the image to a file and "
    "read that)";
static_assert(IMAGE_WAIT_SECONDS == 5, "NOTHING_DELIVERED names the wait");
constexpr char GONE_BY[] =
    "its parts are not in the order a stream can be read in: save it (gunzipped, if it is gzip) to a file and read that";
constexpr char GZIP_CUT_SHORT[] = "the gzip stream ends early (cut short?)";
constexpr char GZIP_PAUSED[] = "the gzip stream paused for 5 seconds before its end";
constexpr char PAST_FORWARD_BOUND[] =
    "its memory lies past the first 512 MiB of the stream, the most read forward here: save it (gunzipped, if it "
    "is gzip) to a file and read that";
static_assert(FORWARD_READ_BOUND == uint64_t{512} << 20, "PAST_FORWARD_BOUND names the bound");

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

// Compares in 64 bits before narrowing: the result is at most b, so the cast loses nothing even
// where size_t is 32 bits.
size_t smaller(uint64_t a, size_t b) { return a < b ? static_cast<size_t>(a) : b; }

}  // namespace

int64_t BufferInput::read_at(uint64_t offset, uint8_t* out, size_t size) {
  // Must come before the subtraction below, which would wrap for an offset past the end.
  if (offset >= size_) return 0;
  const size_t count = smaller(size_ - offset, size);
  if (count != 0) memcpy(out, bytes_ + offset, count);  // an empty read may come with no buffer
  return static_cast<int64_t>(count);
}

int64_t FileInput::read_at(uint64_t offset, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd_, out + done, size - done, static_cast<off_t>(base_ + offset + done));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      problem_ = strerror(errno);
      return -1;
    }
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

// position_ moves only here, so skipped bytes reach head_ too. With position_ at 4000 and 200
// bytes delivered, 96 fill the rest of head_ and position_ becomes 4200.
ssize_t ForwardInput::pull_next(uint8_t* out, size_t size) {
  const ssize_t got = pull(out, size);
  if (got > 0) {
    if (position_ < HEAD) memcpy(head_ + position_, out, smaller(HEAD - position_, static_cast<size_t>(got)));
    position_ += static_cast<uint64_t>(got);
  }
  return got;
}

int64_t ForwardInput::read_at(uint64_t offset, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const uint64_t at = offset + done;
    if (at < position_ && at < HEAD) {  // the start, kept
      // Only the part of head_ below position_ has been filled. With position_ at 100, a read of
      // 300 bytes at 0 copies 100 here and pulls the other 200.
      const size_t kept = smaller((position_ < HEAD ? position_ : HEAD) - at, size - done);
      memcpy(out + done, head_ + at, kept);
      done += kept;
      continue;
    }
    // A read can begin in head_ and still fail here: with position_ at 10000, 200 bytes at 4000
    // yield 96 kept ones, then offset 4096 is gone.
    if (at < position_) {
      problem_ = GONE_BY;
      return -1;
    }
    // A read that starts below the bound and needs bytes beyond it also ends here, since the pull
    // below stops at the bound.
    if (at >= FORWARD_READ_BOUND) {
      problem_ = PAST_FORWARD_BOUND;
      return -1;
    }
    ssize_t got;
    // done stays put while skipping, so the loop returns until position_ reaches the offset: from
    // 0 to 100000 it drops 65536 bytes, then 34464.
    if (at > position_) {  // bytes nobody asked for
      got = pull_next(dropped_, smaller(at - position_, sizeof dropped_));
    } else {
      got = pull_next(out + done, smaller(FORWARD_READ_BOUND - at, size - done));
      if (got > 0) done += static_cast<size_t>(got);
    }
    if (got < 0) return -1;
    if (got == 0) break;
  }
  return static_cast<int64_t>(done);
}

// FORWARD_READ_BOUND does not apply here, and an end before `limit` counts as success.
bool ForwardInput::read_on(uint64_t limit) {
  while (limit > 0) {
    const ssize_t got = pull_next(dropped_, smaller(limit, sizeof dropped_));
    if (got < 0) return false;
    if (got == 0) break;
    limit -= static_cast<uint64_t>(got);
  }
  return true;
}

ssize_t StreamInput::pull(uint8_t* out, size_t size) {
  for (;;) {
    // On a FIFO whose writer has not yet opened it, a read would report the
    // end at once, where poll waits for the writer.  After some bytes, a
    // writer that goes quiet for the whole wait has sent what it will.
    if (!wait_for_input(fd_)) {
      // A pause is returned as an end, so paused() is the only way for a caller to tell the two
      // apart.
      paused_ = delivered() > 0;
      if (paused_) return 0;
      problem_ = NOTHING_DELIVERED;
      return -1;
    }
    const ssize_t got = read(fd_, out, size);
    if (got >= 0) return got;
    // A non-blocking descriptor may have nothing to give even after poll; that goes back to
    // waiting.
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      problem_ = strerror(errno);
      return -1;
    }
  }
}

GzipInput::GzipInput(ImageInput& compressed) : compressed_(compressed) {
  // A failure is held in ready_ until the first pull, which can report it.
  ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK;  // 16: a gzip wrapper, not zlib's
}

GzipInput::~GzipInput() {
  if (ready_) inflateEnd(&stream_);
}

// Overwrites buffer_, so it is called only once avail_in is 0.
bool GzipInput::refill() {
  const int64_t got = compressed_.read_at(compressed_read_, buffer_, sizeof buffer_);
  if (got < 0) {
    problem_ = compressed_.problem();
    return false;
  }
  compressed_ended_ = got == 0;
  compressed_read_ += static_cast<uint64_t>(got);
  stream_.next_in = buffer_;
  stream_.avail_in = static_cast<uInt>(got);
  return true;
}

ssize_t GzipInput::pull(uint8_t* out, size_t size) {
  if (!ready_) {
    problem_ = "zlib cannot start inflating (out of memory?)";
    return -1;
  }
  // zlib counts in uInt; a shorter result is fine because callers loop.
  const uInt room = size < (1u << 30) ? static_cast<uInt>(size) : (1u << 30);
  stream_.next_out = out;
  stream_.avail_out = room;
  // Headers and trailers use up input without giving output, and returning 0 would mean the end,
  // so this goes on until a byte comes out or the last member is done.
  while (!finished_ && stream_.avail_out == room) {
    if (stream_.avail_in == 0 && !compressed_ended_ && !refill()) return -1;
    const int ret = inflate(&stream_, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) {
      // gzip streams may follow one another; what follows the last is not ours
      if (stream_.avail_in == 0 && !compressed_ended_ && !refill()) return -1;
      // 0x1F is the first byte of a gzip header. The reset leaves next_in and avail_in alone, so
      // the next member starts right here.
      if (stream_.avail_in > 0 && stream_.next_in[0] == 0x1F) {
        inflateReset(&stream_);
      } else {
        finished_ = true;
      }
    } else if (ret == Z_BUF_ERROR) {
      // Z_BUF_ERROR only means no progress was possible; it is fatal once no more input can come.
      if (stream_.avail_in == 0 && compressed_ended_) {
        problem_ = compressed_.paused() ? GZIP_PAUSED : GZIP_CUT_SHORT;
        return -1;
      }
    } else if (ret != Z_OK) {
      // The text lives in a member because problem_ keeps pointing at it after the return.
      snprintf(message_, sizeof message_, "the gzip stream is damaged (%s)",
               stream_.msg != nullptr ? stream_.msg : zError(ret));
      problem_ = message_;
      return -1;
    }
  }
  return static_cast<ssize_t>(room - stream_.avail_out);
}

}  // namespace platform
