// The process environment under DOS: the environment block whose segment is
// the word at PSP:002C (0 for none), NUL-terminated "name=value" entries in
// block order up to an empty one.  Nothing here leaves that segment: offset
// FFFF ends a text, and the lookup, as a NUL would.
#ifndef CENSUS_PLATFORM_DOS_ENVIRONMENT_H
#define CENSUS_PLATFORM_DOS_ENVIRONMENT_H

#include <stdint.h>

#include "platform/dos/cpu.h"

namespace platform {

constexpr uint16_t PSP_ENVIRONMENT_SEGMENT = 0x2C;

inline uint16_t environment_segment() { return cpu::read_near_word(PSP_ENVIRONMENT_SEGMENT); }

// A position in this process's environment block.
class EnvironmentText {
 public:
  explicit constexpr EnvironmentText(uint16_t offset = LAST_OFFSET) : offset_(offset) {}

  uint8_t peek() const {
    return offset_ == LAST_OFFSET ? 0 : cpu::read_far_byte(environment_segment(), offset_);
  }
  void advance() { ++offset_; }
  bool at_segment_end() const { return offset_ == LAST_OFFSET; }

 private:
  // DOS keeps an environment within 32 KiB; the last offset of the segment
  // reads as the end, so that no text ever runs on into offset 0.
  static constexpr uint16_t LAST_OFFSET = 0xFFFF;

  uint16_t offset_;
};

class Environment {
 public:
  using Text = EnvironmentText;

  bool find_entry(bool (&match)(Text&), Text& value) const {
    if (environment_segment() == 0) return false;
    for (Text entry(0); entry.peek() != 0; entry.advance()) {
      Text candidate = entry;
      if (match(candidate)) {
        value = candidate;
        return true;
      }
      while (entry.peek() != 0) entry.advance();
      if (entry.at_segment_end()) return false;
    }
    return false;
  }
};

}  // namespace platform

#endif
