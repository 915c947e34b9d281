// Environment blocks at their limits, each with the vector it selects,
// shared by the host test of the lookup and by the emulated-8086 tests of
// the DOS programs: a block of DOS's 32 KiB, and blocks that reach the
// segment's end, where offset FFFFh ends every text and the lookup.
#ifndef CENSUS_TESTS_CENSUS_ENVIRONMENT_LIMIT_CASES_H
#define CENSUS_TESTS_CENSUS_ENVIRONMENT_LIMIT_CASES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace census_cases {

struct LimitBlock {
  const char* why;
  std::vector<uint8_t> block;  // from offset 0; what lies past it is the test's
  uint16_t expected;
};

inline std::vector<LimitBlock> blocks_at_their_limits() {
  const auto bytes_of = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  // "A=1" entries from offset 0 up to `end`, the byte before `end` a NUL.
  const auto filler_up_to = [](size_t end) {
    std::string block;
    while (block.size() < end) block += std::string("A=1") + '\0';
    block.resize(end, 'B');
    block[end - 1] = '\0';
    return block;
  };
  const std::string tail = "KVR DS=12345678";  // from FFF0h to FFFEh
  return {
      {"32 KiB, the entry last", bytes_of(filler_up_to(0x7FF0) + "KVR DS=67" + std::string(2, '\0')), 0x67},
      // The digit at FFFFh is not read.
      {"64 KiB, a digit at FFFFh and no terminator", bytes_of(filler_up_to(0xFFF0) + tail + "9"), 0x5678},
      {"64 KiB, the entry ending in a NUL at FFFFh", bytes_of(filler_up_to(0xFFF0) + tail + std::string(1, '\0')),
       0x5678},
      {"64 KiB, one entry filling the segment", std::vector<uint8_t>(0x10000, 'A'), 0x66},
      {"64 KiB, the name alone up to FFFFh", bytes_of(filler_up_to(0xFFF9) + "KVR DS"), 0x66},
      {"64 KiB, \"KVR DS=\" ending at FFFFh", bytes_of(filler_up_to(0xFFF9) + "KVR DS="), 0x66},
      {"64 KiB, no match up to FFFFh", bytes_of(filler_up_to(0xFFF0) + "XXXXXXXXXXXXXXXY"), 0x66},
      {"64 KiB, no match up to a NUL at FFFFh", bytes_of(filler_up_to(0xFFF0) + "XXXXXXXXXXXXXXX" + std::string(1, '\0')),
       0x66},
      {"64 KiB of zeros after the value", bytes_of("KVR DS=2F" + std::string(0x10000 - 9, '\0')), 0x2F},
  };
}

}  // namespace census_cases

#endif
