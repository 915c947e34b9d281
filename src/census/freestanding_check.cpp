// Instantiates the whole core over the smallest memory and environment, so
// that a build without any C++ runtime compiles every line of it.
#include "census/census.h"

namespace {

struct ZeroMemory {
  uint8_t read_byte(census::FarPtr) const { return 0; }
  uint16_t read_word(census::FarPtr) const { return 0; }
  census::FarPtr read_far_ptr(census::FarPtr) const { return census::FarPtr{0, 0}; }
  void read_bytes(census::FarPtr, uint16_t count, uint8_t* out) const {
    for (uint16_t i = 0; i < count; ++i) out[i] = 0;
  }
};

struct OneEntryEnvironment {
  using Text = census::CStringText;
  bool find_entry(bool (&match)(Text&), Text& value) const {
    Text entry("KVR DS=67");
    if (!match(entry)) return false;
    value = entry;
    return true;
  }
};

}  // namespace

uint8_t census_freestanding_check() {
  return census::run_census(OneEntryEnvironment(), ZeroMemory());
}
