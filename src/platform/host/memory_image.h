// Reading a saved memory image into the address space of a host, shared by
// the host census and the chain report.
//
// The format comes from the content, never from the file's name:
//   - an ELF core, ELF32 or ELF64, little-endian, of an x86 machine (QEMU's
//     dump-guest-memory, VirtualBox's dumpvmcore): memory comes from its
//     PT_LOAD segments by physical address; bytes between a segment's file
//     size and its memory size read as 0; what no segment covers is a hole.
//     The first note named "QEMU" gives the CPU's state (cpu()).  With
//     paging on, physical memory is not what DOS programs see: the core is
//     read by virtual (linear) address when it carries them (QEMU's
//     dump-guest-memory -p: some p_vaddr is not its p_paddr, nor 0), and
//     refused otherwise;
//     there bytes past a segment's file size are holes (QEMU leaves out
//     what it could not read), as are segments without file bytes;
//   - gzip around any of these (inflated only as far as the memory needed);
//   - raw memory, byte i at linear address i, for anything else: a whole
//     dump, exactly 1 MiB or at least ADDRESS_SPACE bytes (read up to
//     ADDRESS_SPACE); one in between is cut short and refused.
// A dump that holds no byte at or above 1 MiB wraps there, as a raw one
// does (wraps_at_1mib()).  Formats that are known but are not memory dumps
// read here (a QEMU migration stream, kdump files, ELF of another machine,
// archives, compressors other than gzip) are refused by name.
//
// Bounds: at most MOST_PROGRAM_HEADERS program headers, at most
// MOST_SEGMENTS_IN_MEMORY segments in the real-mode address space, and what
// is read forward (a stream, an inflated gzip stream) only within its first
// FORWARD_READ_BOUND bytes; beyond them the image is refused, naming them.
//
// The image may be a regular file (only the bytes the address space needs
// are read), or a pipe, FIFO, socket or terminal, read only as far as those
// bytes and then closed (standard input too: /dev/null takes its place).
// A source that delivers nothing for IMAGE_WAIT_SECONDS is not waited on for
// ever: it fails as unreadable; one that has delivered some bytes and then
// pauses that long is taken as ended there (a writer that sent a whole image
// and keeps its end open), and a raw image that is not whole by then fails,
// saying that it paused.
#ifndef CENSUS_PLATFORM_HOST_MEMORY_IMAGE_H
#define CENSUS_PLATFORM_HOST_MEMORY_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/host/cpu_state.h"
#include "platform/host/real_mode_memory.h"

namespace platform {

constexpr int IMAGE_WAIT_SECONDS = 5;
constexpr uint64_t MOST_PROGRAM_HEADERS = 1 << 20;
constexpr uint64_t MOST_SEGMENTS_IN_MEMORY = 1 << 16;
constexpr uint64_t FORWARD_READ_BOUND = uint64_t{512} << 20;

struct ImageLoad {
  enum Outcome : uint8_t {
    LOADED,
    UNREADABLE,  // cannot be opened or read, delivers nothing, pauses before a
                 // whole raw image, is damaged, or reads past FORWARD_READ_BOUND
    TOO_SHORT,   // a raw image that is not whole: shorter than 1 MiB, or cut short
    REFUSED,     // a recognised format that is not a memory dump read here, a
                 // paging PC's physical core, or a core past the other bounds
  };
  Outcome outcome;
  const char* problem;  // one line for a reader, when not LOADED
  const char* format;   // "raw", "ELF32 core", "ELF64 core", "gzip, raw"...,
                        // or the name of a refused format; "" when unknown
};

class ImageInput;

// An address space with the runs of it that its image holds, made once and
// loaded again for each image.  Both texts of an ImageLoad live here until
// the next load.
class MemoryImage {
 public:
  MemoryImage();
  ~MemoryImage();
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  // The memory of the image last loaded; its reads note holes here.
  // The image holds every byte: whole_memory() then reads as memory() does,
  // testing nothing.
  bool holds_every_byte() const { return complete_; }
  WholeRealModeMemory whole_memory() const { return WholeRealModeMemory(space_); }

  // What the dump records of the CPU (nothing, for most formats).
  CpuState cpu() const { return cpu_; }
  // The dump holds no byte at or above 1 MiB, and answers there as an 8086
  // does, with the byte 1 MiB lower.
  bool wraps_at_1mib() const { return wraps_at_1mib_; }

  // After a load that failed, it holds no byte.
  RealModeMemory memory() const {
    static constexpr LinearRange NO_RUN{0, 0};
    if (complete_) return RealModeMemory(space_, nullptr, 0, &holes_);
    return RealModeMemory(space_, held_.empty() ? &NO_RUN : held_.data(), held_.size(), &holes_);
  }

 private:
  friend ImageLoad read_memory_image(ImageInput& input, MemoryImage& image);

  void clear();

  uint8_t* space_;  // ADDRESS_SPACE bytes
  std::vector<LinearRange> held_;  // the runs the image holds, in order, apart
  bool complete_ = true;
  bool wraps_at_1mib_ = false;
  CpuState cpu_;
  mutable ReadRecord holes_;
  char problem_[320];
  char format_[64];
};

// Loads the image at `path` into `image`; a path that names standard input
// reads descriptor 0 as the program was given it.
ImageLoad load_memory_image(const char* path, MemoryImage& image);

// `-`, or a name of the file that descriptor 0 is (/dev/stdin, /dev/fd/0,
// or the FIFO or file itself).
bool names_standard_input(const char* path);

}  // namespace platform

#endif
