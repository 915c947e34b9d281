// The walk along the chain of drivers that share the service interrupt.
//
// The vector table entry of the service vector points at the first handler.
// At every handler sits a driver header; the walk recognises it by the ten
// bytes "KVR DRIVER" at offset 14, adds its unit count (offset 13, unsigned)
// into a 16-bit total that wraps, and follows its chain link (a far pointer
// at offset 5) to the next handler.  The first handler without the signature
// ends the walk.  A unit count of 0 or a link to 0000:0000 does not.
//
// Every field is addressed as handler + k with the offset wrapping inside the
// handler's segment.  Numbers past 0xFF are not refused: the entry address is
// (number * 4) mod 65536 sign-extended to a segment of 0000 or FFFF.
//
// A chain whose recognised headers link back to a handler already visited
// (same segment, same offset) ends there, each handler counted once.  The
// walk notices this in constant memory (Brent's cycle finding over the
// handler addresses): on a chain that does not loop it makes exactly the
// reads a plain walk makes; on one that does, it goes round again from the
// vector to count the handlers up to the loop's closing link once each.
//
// `Memory` offers, each reading memory as it is at the moment of the call:
//   uint8_t  read_byte(FarPtr) const
//   uint16_t read_word(FarPtr) const        little-endian, wrapping
//   FarPtr   read_far_ptr(FarPtr) const     offset word, then segment word
//   void     read_bytes(FarPtr, uint16_t count, uint8_t* out) const
#ifndef CENSUS_DRIVER_CHAIN_H
#define CENSUS_DRIVER_CHAIN_H

#include <stdint.h>

#include "census/far_ptr.h"

namespace census {

constexpr uint16_t LINK_OFFSET = 5;
constexpr uint16_t COUNT_OFFSET = 13;
constexpr uint16_t SIGNATURE_OFFSET = 14;
constexpr uint16_t SIGNATURE_LENGTH = 10;
constexpr char DRIVER_SIGNATURE[SIGNATURE_LENGTH + 1] = "KVR DRIVER";

// The three fields of a header that the walk reads.
struct DriverHeader {
  FarPtr link;
  uint8_t unit_count;
  uint8_t signature[SIGNATURE_LENGTH];
};

constexpr FarPtr vector_entry_address(uint16_t number) {
  const uint16_t entry = static_cast<uint16_t>(number * 4u);
  return make_far_ptr(entry & 0x8000u ? 0xFFFFu : 0x0000u, entry);
}

template <typename Memory>
bool has_driver_signature(const Memory& memory, FarPtr handler);

template <typename Memory>
uint16_t walk_driver_chain(uint16_t number, const Memory& memory);

// --- Details -------------------------------------------------------------

template <typename Memory>
bool has_driver_signature(const Memory& memory, FarPtr handler) {
  uint8_t signature[SIGNATURE_LENGTH];
  memory.read_bytes(plus(handler, SIGNATURE_OFFSET), SIGNATURE_LENGTH, signature);
  for (uint16_t i = 0; i < SIGNATURE_LENGTH; ++i) {
    if (signature[i] != static_cast<uint8_t>(DRIVER_SIGNATURE[i])) return false;
  }
  return true;
}

namespace detail {

template <typename Memory>
uint8_t unit_count(const Memory& memory, FarPtr handler) {
  return memory.read_byte(plus(handler, COUNT_OFFSET));
}

template <typename Memory>
FarPtr chain_link(const Memory& memory, FarPtr handler) {
  return memory.read_far_ptr(plus(handler, LINK_OFFSET));
}

// The chain loops: handlers x0, x1, ... with x(i + period) == x(i) from some
// i on.  The handlers to count are x0 .. x(first + period - 1), where first
// is the least such i.  A leader adds up the handlers it passes; once it is
// `period` ahead, a trailer follows from x0, and where the two meet the
// leader has passed every handler once.  On memory that holds still they
// meet within `bound` steps; the bound keeps the walk finite on memory that
// does not.
template <typename Memory>
uint16_t count_looping_chain(const Memory& memory, FarPtr first_handler, uint32_t period,
                             uint32_t bound) {
  uint16_t total = 0;
  FarPtr leader = first_handler;
  FarPtr trailer = first_handler;
  for (;;) {
    if (period != 0) {
      --period;
    } else {
      if (trailer == leader || bound-- == 0) return total;
      trailer = chain_link(memory, trailer);
    }
    total = static_cast<uint16_t>(total + unit_count(memory, leader));
    leader = chain_link(memory, leader);
  }
}

}  // namespace detail

template <typename Memory>
uint16_t walk_driver_chain(uint16_t number, const Memory& memory) {
  const FarPtr first_handler = memory.read_far_ptr(vector_entry_address(number));

  // Brent: `mark` is a handler seen earlier, moved up to the current one
  // whenever `since_mark` reaches `next_move`, which then doubles.  A loop
  // of period p brings the walk back onto `mark` once `next_move` >= p and
  // `mark` lies on the loop.  Marks stand at x(next_move - 1) for each power
  // of two, so the loop begins before the current `next_move`.
  FarPtr handler = first_handler;
  FarPtr mark = first_handler;
  uint32_t since_mark = 0;
  uint32_t next_move = 1;
  uint16_t total = 0;
  while (has_driver_signature(memory, handler)) {
    total = static_cast<uint16_t>(total + detail::unit_count(memory, handler));
    handler = detail::chain_link(memory, handler);
    ++since_mark;
    if (handler == mark) return detail::count_looping_chain(memory, first_handler, since_mark, next_move);
    if (since_mark == next_move) {
      mark = handler;
      since_mark = 0;
      next_move *= 2;
    }
  }
  return total;
}

}  // namespace census

#endif
