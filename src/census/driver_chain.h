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
// first handler to count the handlers up to the loop's closing link once each.
// That second round tests every signature again and ends at the first that
// fails it, so a driver that left between the rounds adds nothing.
//
// `Memory` offers, each reading memory as it is at the moment of the call:
//   uint8_t  read_byte(FarPtr) const
//   FarPtr   read_far_ptr(FarPtr) const     offset word, then segment word,
//                                           little-endian, wrapping
// and may also offer
//   void read_bytes(FarPtr at, uint16_t count, uint8_t* out) const
//        the `count` bytes from `at`, each offset wrapping inside at's
//        segment; the walk then reads a header's ten signature bytes at once
//   bool holds(FarPtr at, uint16_t length) const
//        whether every byte of the `length` from `at` is in memory; a memory
//        that may lack bytes, and notes the first it is asked for, offers
//        it.  The signature is then read at once only where all ten are
//        held; elsewhere byte by byte, stopping at the first that differs,
//        so that a byte the memory lacks is asked for only where the test
//        reaches it
//   const uint8_t* contiguous(FarPtr at, uint16_t length) const
//        where it holds the bytes in host memory: the `length` bytes from
//        `at` as one block, or nullptr where they would pass the end of
//        at's segment; a header that lies whole in its segment is then read
//        straight from that block
//
// A caller that needs to see the walk (the chain report) passes an
// `Observer`, told of each step as the walk takes it:
//   void counted(FarPtr handler, uint8_t unit_count, uint16_t total)
//        a recognised header, added into the running total
//   void second_round()
//        the chain loops; the walk starts again from the first handler, and
//        only the handlers counted from here on make the total
//   void ended_at(FarPtr handler)
//        the header there does not carry the signature
//   void looped_back_to(FarPtr handler, uint32_t index)
//        the last handler counted in the second round links back to
//        `handler`, the one counted at position `index` (from 0) of it
// The observer is passed by value, so an observer that keeps what it saw
// holds it through a pointer.  The census passes NoObserver, whose empty
// steps compile to nothing, so its reads and its cost are those of the walk
// alone (passed by reference instead, it cost the host census two
// instructions per handler in register pressure).
#ifndef CENSUS_DRIVER_CHAIN_H
#define CENSUS_DRIVER_CHAIN_H

#include <stddef.h>
#include <stdint.h>

#include "census/far_ptr.h"
#include "census/hot.h"

namespace census {

constexpr uint16_t LINK_OFFSET = 5;
constexpr uint16_t COUNT_OFFSET = 13;
constexpr uint16_t SIGNATURE_OFFSET = 14;
constexpr uint16_t SIGNATURE_LENGTH = 10;
constexpr char DRIVER_SIGNATURE[SIGNATURE_LENGTH + 1] = "KVR DRIVER";
constexpr uint16_t HEADER_LENGTH = SIGNATURE_OFFSET + SIGNATURE_LENGTH;

// A driver header as it lies in memory from the handler's entry point, each
// field at its width.  The walk reads the header through the offsets above;
// the checks below hold them to this picture.
struct DriverHeaderLayout {
  uint8_t entry_point[5];  // the handler's code
  uint8_t link[4];         // offset word, then segment word
  uint8_t unread[4];
  uint8_t unit_count;
  uint8_t signature[10];
};
static_assert(offsetof(DriverHeaderLayout, link) == LINK_OFFSET, "the chain link's offset");
static_assert(offsetof(DriverHeaderLayout, unit_count) == COUNT_OFFSET, "the unit count's offset");
static_assert(offsetof(DriverHeaderLayout, signature) == SIGNATURE_OFFSET, "the signature's offset");
static_assert(sizeof(DriverHeaderLayout::signature) == SIGNATURE_LENGTH, "the signature's length");
static_assert(sizeof(DriverHeaderLayout) == HEADER_LENGTH, "the header ends with its signature");

// The three fields of a header that the walk reads, as one record, for
// those that make or read a header whole (the image builder writes its
// headers from it).  The walk itself reads each field through the memory
// when it needs it, and only then.
struct DriverHeader {
  FarPtr link;
  uint8_t unit_count;
  uint8_t signature[SIGNATURE_LENGTH];
};
static_assert(sizeof(DriverHeader::link) == sizeof(DriverHeaderLayout::link), "a link is a far pointer");
static_assert(sizeof(DriverHeader::unit_count) == sizeof(DriverHeaderLayout::unit_count), "a count is a byte");

constexpr FarPtr vector_entry_address(uint16_t number) {
  const uint16_t entry = static_cast<uint16_t>(number * 4u);
  return make_far_ptr(entry & 0x8000u ? 0xFFFFu : 0x0000u, entry);
}

struct NoObserver {
  void counted(FarPtr, uint8_t, uint16_t) {}
  void second_round() {}
  void ended_at(FarPtr) {}
  void looped_back_to(FarPtr, uint32_t) {}
};

template <typename Memory, typename Observer = NoObserver>
uint16_t walk_driver_chain(uint16_t number, const Memory& memory, Observer observer = Observer{});

// The same walk from a handler instead of a vector entry: the same test, the
// same loop ending, the same bound.  The chain report walks on from a header
// that nearly carries the signature to show what lies beyond it.
template <typename Memory, typename Observer = NoObserver>
CENSUS_HOT uint16_t walk_chain_from(FarPtr first_handler, const Memory& memory, Observer observer = Observer{});

// --- Details -------------------------------------------------------------

namespace detail {

template <typename T>
T declared_value();  // only ever named inside decltype

template <typename Memory, typename = void>
struct has_contiguous_view {
  static constexpr bool value = false;
};
template <typename Memory>
struct has_contiguous_view<Memory,
                           decltype(void(declared_value<const Memory&>().contiguous(FarPtr{0, 0}, 0)))> {
  static constexpr bool value = true;
};

template <typename Memory, typename = void>
struct has_read_bytes {
  static constexpr bool value = false;
};
template <typename Memory>
struct has_read_bytes<Memory, decltype(void(declared_value<const Memory&>().read_bytes(
                                  FarPtr{0, 0}, 0, declared_value<uint8_t*>())))> {
  static constexpr bool value = true;
};

template <typename Memory, typename = void>
struct has_held_map {
  static constexpr bool value = false;
};
template <typename Memory>
struct has_held_map<Memory, decltype(void(declared_value<const Memory&>().holds(FarPtr{0, 0}, 0)))> {
  static constexpr bool value = true;
};

// Whether the memory holds the `length` bytes from `at`; a memory without a
// held map holds everything.
template <typename Memory>
CENSUS_HOT bool holds(const Memory& memory, FarPtr at, uint16_t length) {
  if constexpr (has_held_map<Memory>::value) {
    return memory.holds(at, length);
  } else {
    (void)memory, (void)at, (void)length;
    return true;
  }
}

// One handler's header.  Where the memory hands out the whole header as one
// block of host memory, its fields are read straight from that block, the
// ten signature bytes compared at once; otherwise each field is read through
// the memory when asked for, the ten signature bytes at once where the
// memory reads several and holds them all, else one by one, the test
// stopping at the first that differs.  Either way the fields are read in the
// order asked.
struct Header {
  FarPtr handler;
  const uint8_t* bytes;  // nullptr: read through the memory
};

template <typename Memory>
CENSUS_HOT Header header_at(const Memory& memory, FarPtr handler) {
  if constexpr (has_contiguous_view<Memory>::value) {
    return Header{handler, memory.contiguous(handler, HEADER_LENGTH)};
  } else {
    return Header{handler, nullptr};
  }
}

CENSUS_HOT bool is_driver_signature(const uint8_t* bytes) {
  return __builtin_memcmp(bytes, DRIVER_SIGNATURE, SIGNATURE_LENGTH) == 0;
}

template <typename Memory>
CENSUS_HOT bool has_signature(const Memory& memory, Header header) {
  if (has_contiguous_view<Memory>::value && header.bytes != nullptr) {
    return is_driver_signature(header.bytes + SIGNATURE_OFFSET);
  }
  const FarPtr signature = plus(header.handler, SIGNATURE_OFFSET);
  if constexpr (has_read_bytes<Memory>::value) {
    if (holds(memory, signature, SIGNATURE_LENGTH)) {
      uint8_t bytes[SIGNATURE_LENGTH];
      memory.read_bytes(signature, SIGNATURE_LENGTH, bytes);
      return is_driver_signature(bytes);
    }
  }
  for (uint16_t i = 0; i < SIGNATURE_LENGTH; ++i) {
    if (memory.read_byte(plus(signature, i)) != static_cast<uint8_t>(DRIVER_SIGNATURE[i])) return false;
  }
  return true;
}

template <typename Memory>
CENSUS_HOT uint8_t unit_count(const Memory& memory, Header header) {
  if (has_contiguous_view<Memory>::value && header.bytes != nullptr) return header.bytes[COUNT_OFFSET];
  return memory.read_byte(plus(header.handler, COUNT_OFFSET));
}

template <typename Memory>
CENSUS_HOT FarPtr chain_link(const Memory& memory, Header header) {
  if (has_contiguous_view<Memory>::value && header.bytes != nullptr) {
    return far_ptr_from_bytes(header.bytes + LINK_OFFSET);
  }
  return memory.read_far_ptr(plus(header.handler, LINK_OFFSET));
}

// The chain loops: handlers x0, x1, ... with x(i + period) == x(i) from some
// i on.  The handlers to count are x0 .. x(first + period - 1), where first
// is the least such i.  A leader adds up the handlers it passes; once it is
// `period` ahead, a trailer follows from x0, and where the two meet the
// leader has passed every handler once.  On memory that holds still they
// meet within `bound` steps; the bound keeps the walk finite on memory that
// does not, and the leader ends at the first header that no longer carries
// the signature, as the first round would have.  The trailer's steps are
// the position of the handler where the two meet.
template <typename Memory, typename Observer>
uint16_t count_looping_chain(const Memory& memory, FarPtr first_handler, uint32_t period,
                             uint32_t bound, Observer& observer) {
  uint16_t total = 0;
  FarPtr leader = first_handler;
  FarPtr trailer = first_handler;
  uint32_t trailer_steps = 0;
  observer.second_round();
  for (;;) {
    if (period != 0) {
      --period;
    } else {
      if (trailer == leader || bound-- == 0) {
        observer.looped_back_to(leader, trailer_steps);
        return total;
      }
      trailer = chain_link(memory, header_at(memory, trailer));
      ++trailer_steps;
    }
    const Header header = header_at(memory, leader);
    if (!has_signature(memory, header)) {
      observer.ended_at(leader);
      return total;
    }
    const uint8_t units = unit_count(memory, header);
    total = static_cast<uint16_t>(total + units);
    observer.counted(leader, units, total);
    leader = chain_link(memory, header);
  }
}

}  // namespace detail

template <typename Memory, typename Observer>
CENSUS_HOT uint16_t walk_chain_from(FarPtr first_handler, const Memory& memory, Observer observer) {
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
  for (;;) {
    const detail::Header header = detail::header_at(memory, handler);
    if (!detail::has_signature(memory, header)) {
      observer.ended_at(handler);
      return total;
    }
    const uint8_t units = detail::unit_count(memory, header);
    total = static_cast<uint16_t>(total + units);
    observer.counted(handler, units, total);
    handler = detail::chain_link(memory, header);
    ++since_mark;
    if (handler == mark) {
      return detail::count_looping_chain(memory, first_handler, since_mark, next_move, observer);
    }
    if (since_mark == next_move) {
      mark = handler;
      since_mark = 0;
      next_move *= 2;
    }
  }
}

template <typename Memory, typename Observer>
CENSUS_OWN_FRAME uint16_t walk_driver_chain(uint16_t number, const Memory& memory, Observer observer) {
  return walk_chain_from(memory.read_far_ptr(vector_entry_address(number)), memory, observer);
}

}  // namespace census

#endif
