// The machines on which the emulated-8086 suites check the service vector's
// selection: every 16-bit number's entry in the low 64 KiB (and, through the
// wrap, FFFF:8000 and up) points at a driver of its own whose unit count
// tells the numbers apart, so the status or the listing shows which vector
// the program chose.  The environment blocks at their limits, on which the
// suites check it too, are tests/census/environment_limit_cases.h.
#ifndef CENSUS_TESTS_EMU8086_SELECTION_MACHINES_H
#define CENSUS_TESTS_EMU8086_SELECTION_MACHINES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/emu8086/machine.h"
#include "tools/image/image_builder.h"

namespace emu8086 {

constexpr uint32_t ENTRIES = 0x4000;  // 64 KiB of far pointers
constexpr uint32_t FIRST_HANDLER = 0x10000;

// Unit counts that differ for nearby and for look-alike numbers.
inline uint8_t units_of_entry(uint32_t entry) {
  return static_cast<uint8_t>(entry * 0x9Du + (entry >> 8) * 0x3Bu + 1u);
}

// Its headers lie from FIRST_HANDLER up to linear 70000h.
inline const census_image::ImageBuilder& every_vector_hooked() {
  static const census_image::ImageBuilder image = [] {
    census_image::ImageBuilder builder;
    const census::FarPtr nowhere = census::make_far_ptr(0x7000, 0);
    for (uint32_t entry = 0; entry < ENTRIES; ++entry) {
      const uint32_t linear = FIRST_HANDLER + entry * census_image::HEADER_SIZE;
      const census::FarPtr handler = census::make_far_ptr(static_cast<uint16_t>(linear >> 4), linear & 15);
      builder.set_vector(static_cast<uint16_t>(entry), handler).put_header(handler, units_of_entry(entry), nowhere);
    }
    return builder;
  }();
  return image;
}

inline uint32_t entry_number(uint16_t vector) {
  const census::FarPtr entry = census_image::vector_entry(vector);
  return ((uint32_t{entry.segment} << 4) + entry.offset) % census_image::MEGABYTE / 4;
}

// The entry's text, cut at the segment's end when it is longer: such a block
// has no terminator, and offset FFFFh ends the lookup.
inline EnvironmentBlock value_block(const std::string& value) {
  const std::string entry = "KVR DS=" + value;
  std::vector<uint8_t> bytes(entry.begin(), entry.end());
  bytes.insert(bytes.end(), {0, 0});
  if (bytes.size() > SEGMENT_SIZE) bytes.resize(SEGMENT_SIZE);
  return EnvironmentBlock::from_bytes(bytes);
}

}  // namespace emu8086

#endif
