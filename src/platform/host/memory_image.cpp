#include "platform/host/memory_image.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/image_input.h"

namespace platform {
MemoryImage::MemoryImage() {
  // Fresh pages of zeros, on a page boundary as the file's bytes are in the
  // page cache: copying into a block a few bytes past it runs several
  // times slower on x86 (4 KiB aliasing).
  void* pages = mmap(nullptr, RealModeMemory::ADDRESS_SPACE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) abort();  // about 1 MiB: a host without it runs nothing
  space_ = static_cast<uint8_t*>(pages);
  problem_[0] = '\0';
  format_[0] = '\0';
}

MemoryImage::~MemoryImage() { munmap(space_, RealModeMemory::ADDRESS_SPACE); }

void MemoryImage::clear() {
  held_.clear();
  complete_ = false;
  wraps_at_1mib_ = false;
  cpu_ = CpuState{};
  holes_ = ReadRecord{};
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
