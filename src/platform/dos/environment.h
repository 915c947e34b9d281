// The process environment under DOS: the environment block whose segment is
// the word at PSP:002C (0 for none), NUL-terminated "name=value" entries in
// block order up to an empty one.  Nothing here leaves that segment: a text
// ends at offset FFFF if no NUL ends it before.
#ifndef CENSUS_PLATFORM_DOS_ENVIRONMENT_H
#define CENSUS_PLATFORM_DOS_ENVIRONMENT_H

#include <stdint.h>

#include "platform/dos/cpu.h"

namespace platform {

class EnvironmentText {
 public:
  constexpr EnvironmentText(uint16_t segment = 0, uint16_t offset = 0, bool ended = true)
      : segment_(segment), offset_(offset), ended_(ended) {}

  uint8_t peek() const { return ended_ ? 0 : cpu::read_far_byte(segment_, offset_); }
  void advance() {
    if (offset_ == 0xFFFF) ended_ = true;
    ++offset_;
  }

 private:
  uint16_t segment_;
  uint16_t offset_;
  bool ended_;
};

class Environment {
 public:
  using Text = EnvironmentText;

  explicit constexpr Environment(uint16_t segment) : segment_(segment) {}

  bool find_entry(bool (&match)(Text&), Text& value) const {
    if (segment_ == 0) return false;
    for (Text entry(segment_, 0, false); entry.peek() != 0; entry.advance()) {
      Text candidate = entry;
      if (match(candidate)) {
        value = candidate;
        return true;
      }
      while (entry.peek() != 0) entry.advance();
    }
    return false;
  }

 private:
  uint16_t segment_;
};

}  // namespace platform

#endif
