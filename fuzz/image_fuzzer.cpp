// The format reading over arbitrary files.
//
// Input: one byte of how, then the file.  How 0 reads the file as it is;
// how 1 repeats it to exactly 1 MiB, how 2 to 10FFF0h bytes and as many more
// as it has, so that raw images are whole and load.  Whatever the bytes, the
// reading ends, reads nothing outside the file (it is read from a buffer of
// exactly its size, so AddressSanitizer sees any read past it), and a
// failure says why in one line.  A file that opens with none of the formats'
// marks is raw memory: not whole (not 1 MiB, and shorter than 10FFF0h) it
// is too short, else the memory is its bytes, wrapping at 1 MiB only when it
// has no more.  Over
// a loaded image, the census's walk runs, and any hole it reads is a byte
// the image does not hold.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "census/driver_chain.h"
#include "platform/host/image_input.h"
#include "platform/host/memory_image.h"

namespace {

using census::FarPtr;

// The opening bytes of every format other than raw memory, written out here
// on their own (the reader keeps its own list), loosely: a file that nearly
// opens as one may go either way.
bool opens_a_format(const uint8_t* file, size_t size) {
  static const struct {
    const char* mark;
    size_t length;
  } marks[] = {
      {"\x7F" "ELF", 4}, {"\x1F\x8B\x08", 3}, {"QEVM", 4}, {"KDUMP", 5}, {"makedumpfile", 12},
      {"\xFD" "7zXZ", 5}, {"\x28\xB5\x2F\xFD", 4}, {"BZh", 3}, {"\x04\x22\x4D\x18", 4},
      {"\x02\x21\x4C\x18", 4}, {"\x5D", 1}, {"PK", 2}, {"7z\xBC\xAF", 4}, {"Rar!", 4},
  };
  for (const auto& m : marks) {
    if (size >= m.length && memcmp(file, m.mark, m.length) == 0) return true;
  }
  return size >= 262 && memcmp(file + 257, "ustar", 5) == 0;  // tar
}

FarPtr at_linear(uint32_t linear) {
  return linear < 0x100000 ? census::make_far_ptr(static_cast<uint16_t>(linear >> 4), linear & 15)
                           : census::make_far_ptr(0xFFFF, static_cast<uint16_t>(linear - 0xFFFF0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t how = data[0];
  std::vector<uint8_t> repeated;
  const uint8_t* file = data + 1;
  size_t file_size = size - 1;
  if ((how == 1 || how == 2) && file_size > 0) {
    repeated.resize(how == 1 ? 0x100000 : 0x10FFF0 + file_size);
    for (size_t i = 0; i < repeated.size(); ++i) repeated[i] = file[i % file_size];
    file = repeated.data();
    file_size = repeated.size();
  }
  // a copy of exactly the file's size, so that a read past it is caught
  std::vector<uint8_t> exact(file, file + file_size);
  platform::BufferInput input(exact.data(), exact.size());
  static platform::MemoryImage image;
  const platform::ImageLoad load = platform::read_memory_image(input, image);

  if (load.format == nullptr) abort();
  if (load.outcome != platform::ImageLoad::LOADED) {
    if (load.problem == nullptr || strchr(load.problem, '\n') != nullptr || *load.problem == '\0') abort();
  }
  if (!opens_a_format(exact.data(), exact.size())) {
    if (strcmp(load.format, "raw") != 0) abort();
    const bool whole = exact.size() == 0x100000 || exact.size() >= 0x10FFF0;
    if (load.outcome != (whole ? platform::ImageLoad::LOADED : platform::ImageLoad::TOO_SHORT)) abort();
  }

  if (load.outcome != platform::ImageLoad::LOADED) return 0;
  const platform::RealModeMemory memory = image.memory();
  if (strcmp(load.format, "raw") == 0) {
    if (image.wraps_at_1mib() != (exact.size() < platform::RealModeMemory::ADDRESS_SPACE)) abort();
    for (uint32_t linear = 0; linear < platform::RealModeMemory::ADDRESS_SPACE; linear += 4093) {
      const uint32_t from = linear < exact.size() ? linear : linear - 0x100000;
      if (memory.read_byte(at_linear(linear)) != exact[from]) abort();
    }
    if (!memory.holds(census::make_far_ptr(0, 0), 0xFFFF)) abort();
  }
  census::walk_driver_chain(0x66, memory);
  if (memory.hole_read() && memory.holds(at_linear(memory.first_hole()), 1)) abort();
  // only an image that holds no byte from 1 MiB up wraps there
  if (image.wraps_at_1mib() && memory.holds(at_linear(0x100000), 1) &&
      memory.read_byte(at_linear(0x100000)) != memory.read_byte(at_linear(0))) {
    abort();
  }
  if (!memory.hole_read() && memory.first_hole() != 0) abort();
  return 0;
}
