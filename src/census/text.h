// Texts from outside (environment entries and their values) are read through
// a cursor, so that the same reading works on a near C string and on bytes in
// another segment:
//
//   uint8_t peek() const   the current character, 0 once the text has ended
//   void advance()         step past the current character
//
// Both platforms' texts end at a NUL, so a NUL reads as the end here too.
#ifndef CENSUS_TEXT_H
#define CENSUS_TEXT_H

#include <stdint.h>

namespace census {

// A NUL-terminated string in ordinary memory.
class CStringText {
 public:
  explicit constexpr CStringText(const char* at = "") : at_(at) {}
  uint8_t peek() const { return static_cast<uint8_t>(*at_); }
  void advance() { ++at_; }

 private:
  const char* at_;
};

// Any text cut off after `limit` characters, as if it ended there.
template <typename Text>
class LimitedText {
 public:
  constexpr LimitedText(Text text, uint16_t limit) : text_(text), left_(limit) {}
  uint8_t peek() const { return left_ != 0 ? text_.peek() : 0; }
  void advance() {
    text_.advance();
    --left_;
  }

 private:
  Text text_;
  uint16_t left_;
};

}  // namespace census

#endif
