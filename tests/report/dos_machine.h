// What DOS leaves in memory for the owner column, written into test images
// from the layout DOS documents (offsets are literals here, not the
// report's): the List of Lists with the NUL device's header, memory control
// blocks, PSPs and environment blocks.
#ifndef CENSUS_TESTS_REPORT_DOS_MACHINE_H
#define CENSUS_TESTS_REPORT_DOS_MACHINE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "census/far_ptr.h"
#include "platform/host/real_mode_memory.h"
#include "tests/support/list_of_lists.h"
#include "tools/image/image_builder.h"

namespace census_test {

inline census::FarPtr at_linear(uint32_t linear) {
  return census::make_far_ptr(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15));
}

// The List of Lists (tests/support/list_of_lists.h) at linear `lol`.
inline void put_list_of_lists(census_image::ImageBuilder& image, uint32_t lol, uint16_t first, uint16_t upper) {
  put_list_of_lists(
      lol, first, upper, [&](uint32_t linear, uint16_t value) { image.put_word(at_linear(linear), value); },
      [&](uint32_t linear, const char* text) { image.put_bytes(at_linear(linear), text); });
}

struct Block {
  uint16_t paragraph;
  char type;
  uint16_t owner;
  uint16_t size;
  std::string name;  // bytes 8..15, NUL-padded
};

inline void put_blocks(census_image::ImageBuilder& image, const std::vector<Block>& blocks) {
  for (const Block& block : blocks) {
    const census::FarPtr at = census::make_far_ptr(block.paragraph, 0);
    image.put_byte(at, static_cast<uint8_t>(block.type));
    image.put_word(census::plus(at, 1), block.owner);
    image.put_word(census::plus(at, 3), block.size);
    image.put_bytes(census::plus(at, 8), (block.name + std::string(8, '\0')).substr(0, 8));
  }
}

// A PSP at `psp` (INT 20h at its start) whose environment is at segment
// `environment`, holding `strings` (each NUL-ended), the ending NUL, the
// word 1 and the program's path.
inline void put_program(census_image::ImageBuilder& image, uint16_t psp, uint16_t environment,
                        const std::string& strings, const std::string& path) {
  image.put_bytes(census::make_far_ptr(psp, 0), std::string("\xCD\x20", 2));
  image.put_word(census::make_far_ptr(psp, 0x2C), environment);
  if (environment == 0) return;
  image.put_bytes(census::make_far_ptr(environment, 0), strings + std::string("\0\x01\0", 3) + path + std::string(1, '\0'));
}

}  // namespace census_test

#endif
