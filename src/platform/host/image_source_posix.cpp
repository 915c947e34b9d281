// Where a memory image's bytes come from on a POSIX host: the named file
// or standard input, read with pread where it is a regular file.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/image_input.h"
#include "platform/host/memory_image.h"

namespace platform {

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

bool names_standard_input(const char* path) {
  if (strcmp(path, "-") == 0) return true;
  struct stat named, given;
  return fstat(0, &given) == 0 && stat(path, &named) == 0 && named.st_dev == given.st_dev &&
         named.st_ino == given.st_ino;
}

ImageLoad load_memory_image(const char* path, MemoryImage& image) {
  const bool standard_input = names_standard_input(path);
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
  // come.  Standard input is read as given, its flags left alone.
  const int fd = standard_input ? 0 : open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ImageLoad{ImageLoad::UNREADABLE, strerror(errno), ""};
  struct stat status;
  ImageLoad load{ImageLoad::UNREADABLE, nullptr, ""};
  if (fstat(fd, &status) != 0) {
    load.problem = strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    load.problem = strerror(EISDIR);
  } else if (S_ISREG(status.st_mode)) {
    // standard input may have been read into already: the image is the rest
    off_t base = standard_input ? lseek(fd, 0, SEEK_CUR) : 0;
    if (base < 0 || base > status.st_size) base = 0;
    FileInput input(fd, base, status.st_size - base);
    load = read_memory_image(input, image);
  } else {
    StreamInput input(fd);
    load = read_memory_image(input, image);
  }
  if (!standard_input) {
    close(fd);
  } else if (!S_ISREG(status.st_mode)) {
    // Done with the stream: its writer may stop.  Descriptor 0 stays taken
    // (by /dev/null), so that no file opened later becomes standard input.
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
      dup2(nothing, 0);
      close(nothing);
    }
  }
  return load;
}

}  // namespace platform
