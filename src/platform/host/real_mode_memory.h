// The real-mode address space of a saved machine, on a host that has none.
//
// The space is ADDRESS_SPACE bytes, byte i at linear address i, which covers
// every segment:offset (FFFF:FFFF is linear 0x10FFEF).  It is made once from
// a memory image.  A raw image holds every byte: it is at least IMAGE_MINIMUM
// bytes, and linear addresses at or past its end read the byte at
// (address mod ADDRESS_WRAP), as an 8086's twenty address lines wrap.
//
// An image may also leave bytes out (an ELF core of a PC with a VGA card
// has nothing at A0000h-BFFFFh).  Those bytes are not guessed: they read as
// 0, and the read is noted, so that the program can say after the walk that
// its answer rests on memory the dump does not hold.  The reads themselves
// never fail: the walk stays the census's own.  Reads at or past linear
// ADDRESS_WRAP are noted as well, so that a report can say how it read the
// memory an 8086 has not (wrapped, or from the dump).
//
// Reads that stay inside their segment take one contiguous load; those that
// would pass offset FFFF continue at offset 0000 of the same segment.
#ifndef CENSUS_PLATFORM_HOST_REAL_MODE_MEMORY_H
#define CENSUS_PLATFORM_HOST_REAL_MODE_MEMORY_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "census/far_ptr.h"

namespace platform {

using census::FarPtr;

// What the reads of a view have touched: the first byte that the image does
// not hold, and whether any read reached linear ADDRESS_WRAP or above.
struct ReadRecord {
  bool read = false;
  uint32_t first = 0;  // that byte's linear address
  bool beyond_1mib = false;
};

// Linear addresses first..last, both included.
struct LinearRange {
  uint32_t first;
  uint32_t last;
};

struct RealModeSpace {
  static constexpr uint32_t ADDRESS_SPACE = 0x10FFF0;
  static constexpr uint32_t ADDRESS_WRAP = 0x100000;  // an 8086's 20 address lines
  static constexpr uint32_t IMAGE_MINIMUM = 0x100000;  // the shortest raw image read
};

// MAY_LACK_BYTES false: a view of an image known to hold every byte, whose
// reads then test nothing (the census over a raw dump pays nothing for the
// holes other dumps have).
template <bool MAY_LACK_BYTES>
class BasicRealModeMemory : public RealModeSpace {
 public:
  // `space` holds ADDRESS_SPACE bytes and outlives the view.  `held`, when
  // given, lists the `held_count` runs of addresses the image holds, in
  // ascending order, apart from one another; a byte outside them reads as 0,
  // and the view notes its first read of such a byte in `*holes`.  Without
  // the list every byte is held.  Copies of a view note into one record.
  explicit BasicRealModeMemory(const uint8_t* space, const LinearRange* held = nullptr, size_t held_count = 0,
                               ReadRecord* holes = nullptr)
      : space_(space), held_(held), held_end_(held + held_count), holes_(holes) {}

  uint8_t read_byte(FarPtr at) const {
    const uint32_t linear = census::linear_address(at);
    note_reach(linear, 1);
    if (may_lack_bytes() && run_holding(linear) == nullptr) {
      note_hole(linear);
      return 0;
    }
    return space_[linear];
  }

  uint16_t read_word(FarPtr at) const {
    if (const uint8_t* bytes = contiguous(at, 2)) return census::word_from_bytes(bytes);
    const uint8_t low = read_byte(at);  // first, so that a hole is noted where the read begins
    return static_cast<uint16_t>(low | read_byte(census::plus(at, 1)) << 8);
  }

  FarPtr read_far_ptr(FarPtr at) const {
    if (const uint8_t* bytes = contiguous(at, 4)) return census::far_ptr_from_bytes(bytes);
    return FarPtr{read_word(at), read_word(census::plus(at, 2))};
  }

  void read_bytes(FarPtr at, uint16_t count, uint8_t* out) const {
    if (const uint8_t* bytes = contiguous(at, count)) {
      memcpy(out, bytes, count);
      return;
    }
    for (uint16_t i = 0; i < count; ++i) out[i] = read_byte(census::plus(at, i));
  }

  // The `length` bytes from `at` in one block, or nullptr where they would
  // pass offset FFFF and so continue at offset 0000, or where the image
  // lacks one of them (the byte reads that follow then note it).
  const uint8_t* contiguous(FarPtr at, uint16_t length) const {
    if (at.offset > 0x10000u - length) return nullptr;
    const uint32_t linear = census::linear_address(at);
    note_reach(linear, length);
    if (may_lack_bytes() && !holds_linear(linear, length)) return nullptr;
    return space_ + linear;
  }

  // Every byte of at .. at+length-1 (the offset wrapping in its segment) is
  // held by the image.  Notes nothing.
  bool holds(FarPtr at, uint16_t length) const {
    if (!may_lack_bytes() || length == 0) return true;
    const uint32_t in_segment = 0x10000u - at.offset;
    if (length <= in_segment) return holds_linear(census::linear_address(at), length);
    return holds_linear(census::linear_address(at), in_segment) &&
           holds_linear(census::linear_address(census::make_far_ptr(at.segment, 0)), length - in_segment);
  }

  // A read so far touched a byte that the image does not hold.
  bool hole_read() const { return holes_ != nullptr && holes_->read; }
  // The linear address of the first such byte read.
  uint32_t first_hole() const { return holes_ != nullptr ? holes_->first : 0; }
  // A read so far touched linear ADDRESS_WRAP or above.
  bool read_beyond_1mib() const { return holes_ != nullptr && holes_->beyond_1mib; }

  // The whole run of addresses the image lacks around `linear`, which it
  // lacks.
  LinearRange lacking_range(uint32_t linear) const {
    if (!may_lack_bytes()) return LinearRange{linear, linear};
    LinearRange lacking{0, ADDRESS_SPACE - 1};
    for (const LinearRange* run = held_; run < held_end_; ++run) {
      if (run->last < linear) lacking.first = run->last + 1;
      if (run->first > linear) {
        lacking.last = run->first - 1;
        break;
      }
    }
    return lacking;
  }

 private:
  bool may_lack_bytes() const { return MAY_LACK_BYTES && held_ != nullptr; }

  void note_hole(uint32_t linear) const {
    if (holes_ != nullptr && !holes_->read) {
      holes_->read = true;
      holes_->first = linear;
    }
  }

  // Only a view with a record notes: the census over a whole image keeps
  // its reads bare.
  void note_reach(uint32_t linear, uint32_t length) const {
    if (MAY_LACK_BYTES && holes_ != nullptr && linear + length > ADDRESS_WRAP) holes_->beyond_1mib = true;
  }

  // The held run that `linear` lies in, or nullptr.  Dumps hold a handful
  // of runs; a search by halves keeps one of many thousands cheap too.
  const LinearRange* run_holding(uint32_t linear) const {
    const LinearRange* low = held_;
    const LinearRange* high = held_end_;
    while (low < high) {
      const LinearRange* middle = low + (high - low) / 2;
      if (middle->last < linear) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low < held_end_ && low->first <= linear ? low : nullptr;
  }

  bool holds_linear(uint32_t linear, uint32_t length) const {
    const LinearRange* run = run_holding(linear);
    return run != nullptr && linear + (length - 1) <= run->last;
  }

  const uint8_t* space_;
  const LinearRange* held_;
  const LinearRange* held_end_;
  ReadRecord* holes_;
};

using RealModeMemory = BasicRealModeMemory<true>;
using WholeRealModeMemory = BasicRealModeMemory<false>;

// Lays out the address space from the first `size` bytes of a raw image,
// which must be at least IMAGE_MINIMUM; bytes of the image past the address
// space are not used.
void lay_out_address_space(const uint8_t* image, size_t size, uint8_t* space);

}  // namespace platform

#endif
