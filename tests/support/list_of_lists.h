// DOS's List of Lists as DOS documents it, written into test memory (the
// offsets are literals here, not the report's): the first memory control
// block's paragraph in the word before it, the NUL device's header at +22h
// (attribute 8004h at +4, name at +0Ah), the first upper-memory block's
// paragraph at +66h.  Nothing else of the list or the NUL device is written:
// a test that wants the device chain ended writes the link itself.
//
// `put_word(linear, value)` and `put_text(linear, text)` write into
// whatever holds the test's memory; the overload over a flat address space
// is for the fuzzers.
#ifndef CENSUS_TESTS_SUPPORT_LIST_OF_LISTS_H
#define CENSUS_TESTS_SUPPORT_LIST_OF_LISTS_H

#include <stdint.h>
#include <string.h>

#include <vector>

namespace census_test {

constexpr uint32_t NUL_HEADER = 0x22;  // from the list's start

template <typename PutWord, typename PutText>
void put_list_of_lists(uint32_t lol, uint16_t first, uint16_t upper, PutWord put_word, PutText put_text,
                       uint32_t nul_header = NUL_HEADER) {
  put_word(lol - 2, first);
  put_word(lol + nul_header + 4, 0x8004);
  put_text(lol + nul_header + 0x0A, "NUL     ");
  put_word(lol + 0x66, upper);
}

inline void put_list_of_lists(std::vector<uint8_t>& space, uint32_t lol, uint16_t first, uint16_t upper) {
  put_list_of_lists(
      lol, first, upper,
      [&](uint32_t linear, uint16_t value) {
        space.at(linear) = static_cast<uint8_t>(value);
        space.at(linear + 1) = static_cast<uint8_t>(value >> 8);
      },
      [&](uint32_t linear, const char* text) { memcpy(&space.at(linear), text, strlen(text)); });
}

}  // namespace census_test

#endif
