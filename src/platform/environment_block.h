// A DOS environment block: NUL-terminated "name=value" entries, one after
// another from offset 0 of one segment, up to an empty entry.  The lookup
// never leaves the segment: offset FFFF ends a text, and the lookup, as a NUL
// would, so a block with no terminator cannot run on into offset 0.  DOS
// keeps an environment within 32 KiB, so no entry loses a real byte to this.
//
// `Block` says where the bytes are, with two static functions:
//   bool present()                 false when the process has no block
//   uint8_t byte_at(uint16_t)      the byte at that offset of the block
// so that a position in the block is no more than its offset.
#ifndef CENSUS_PLATFORM_ENVIRONMENT_BLOCK_H
#define CENSUS_PLATFORM_ENVIRONMENT_BLOCK_H

#include <stdint.h>

namespace platform {

template <typename Block>
class EnvironmentBlockText {
 public:
  explicit constexpr EnvironmentBlockText(uint16_t offset = LAST_OFFSET) : offset_(offset) {}

  uint8_t peek() const { return at_segment_end() ? 0 : Block::byte_at(offset_); }
  void advance() { ++offset_; }
  bool at_segment_end() const { return offset_ == LAST_OFFSET; }

 private:
  static constexpr uint16_t LAST_OFFSET = 0xFFFF;

  uint16_t offset_;
};

template <typename Block>
class EnvironmentBlock {
 public:
  using Text = EnvironmentBlockText<Block>;

  bool find_entry(bool (&match)(Text&), Text& value) const {
    if (!Block::present()) return false;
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
