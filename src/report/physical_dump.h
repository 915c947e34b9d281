// Upper memory a dump does not show, and what the walk read of it: the one
// rule by which the host census (status 121) and census-report (status 1)
// refuse a dump whose count would rest on memory it does not hold.
//
// A PC under a memory manager (EMM386, JEMM386, QEMM) gives DOS upper
// memory by paging: the bytes a DOS program reads at CE08:0000 come from a
// page of extended memory.  A physical dump (QEMU's pmemsave, plain
// dump-guest-memory) saves the physical bytes, which there are nothing but
// 00h or FFh; the walk would read a chain that is not the machine's.  The
// evidence is DOS's own block chain: the arena's walk stops at a paragraph
// in A000h-FFFFh that the dump shows as sixteen bytes all 00h or all FFh
// (the conventional chain linking on into upper memory, FreeDOS and MS-DOS
// with the link on), or the List of Lists names such a paragraph as upper
// memory's root.  Where the census's walk (each counted header's bytes 5 to
// 23, the ending header's 14 to 23) read A0000h-FFFFFh too, the dump is
// refused; where it stayed below, the count stands and the report says so
// in a note.
//
// What the rule cannot see: a memory manager that maps upper memory where
// the physical bytes are not blank (a ROM shadowed and then remapped), a
// DOS that keeps no upper-memory root and ends its conventional chain with
// 'Z', and handlers in memory DOS's arena does not reach (an EMS page
// frame).  A dump taken by linear address (memsave, dump-guest-memory -p,
// KVRDUMP) shows the mapped bytes and passes.
#ifndef CENSUS_REPORT_PHYSICAL_DUMP_H
#define CENSUS_REPORT_PHYSICAL_DUMP_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "census/driver_chain.h"
#include "census/far_ptr.h"
#include "report/arena_walk.h"
#include "report/list_of_lists.h"
#include "report/memory_reads.h"
#include "report/report_model.h"

namespace census_report {

constexpr uint32_t UPPER_MEMORY = 0xA0000;  // linear: upper memory from here to 100000h
constexpr uint16_t UPPER_MEMORY_PARAGRAPH = 0xA000;

// Where a walk's reads reached: upper memory, and linear 100000h or above.
struct Reach {
  bool upper = false;
  bool past_1mib = false;
};

// Notes the reads of header bytes `first` to `last` at `header`, each at
// header + k with the offset wrapping inside its segment.
inline void note_reach(Reach& reach, FarPtr header, uint16_t first, uint16_t last) {
  const uint32_t base = uint32_t{header.segment} << 4;
  if (header.offset <= 0xFFFFu - last) {
    const uint32_t low = base + header.offset + first, high = base + header.offset + last;
    reach.upper = reach.upper || (high >= UPPER_MEMORY && low < HIGH_MEMORY);
    reach.past_1mib = reach.past_1mib || high >= HIGH_MEMORY;
    return;
  }
  for (uint32_t k = first; k <= last; ++k) {
    const uint32_t linear = base + static_cast<uint16_t>(header.offset + k);
    reach.upper = reach.upper || (linear >= UPPER_MEMORY && linear < HIGH_MEMORY);
    reach.past_1mib = reach.past_1mib || linear >= HIGH_MEMORY;
  }
}

constexpr uint16_t COUNTED_FIRST_BYTE = census::LINK_OFFSET;     // the link, the count, the signature
constexpr uint16_t ENDING_FIRST_BYTE = census::SIGNATURE_OFFSET;  // the signature test
constexpr uint16_t HEADER_LAST_BYTE = census::SIGNATURE_OFFSET + census::SIGNATURE_LENGTH - 1;

// The census's walk, noting where it read.
struct ReachObserver {
  Reach* reach;
  void counted(FarPtr handler, uint8_t, uint16_t) { note_reach(*reach, handler, COUNTED_FIRST_BYTE, HEADER_LAST_BYTE); }
  void second_round() {}
  void ended_at(FarPtr handler) { note_reach(*reach, handler, ENDING_FIRST_BYTE, HEADER_LAST_BYTE); }
  void looped_back_to(FarPtr, uint32_t) {}
};

namespace detail {

// The sixteen bytes of `paragraph`, held and all 00h or all FFh: `fill`.
template <typename Memory>
bool blank_paragraph(const Memory& memory, uint16_t paragraph, uint8_t& fill) {
  if (!census::detail::holds(memory, census::make_far_ptr(paragraph, 0), 16)) return false;
  fill = far_byte(memory, paragraph, 0);
  if (fill != 0x00 && fill != 0xFF) return false;
  for (uint16_t i = 1; i < 16; ++i) {
    if (far_byte(memory, paragraph, i) != fill) return false;
  }
  return true;
}

}  // namespace detail

// The rule above, on the arena found and how its walk ended; `walk_read`
// (bool walk_read()) tells whether the walk read upper memory, asked only
// when the dump shows blank upper memory.
template <typename Memory, typename WalkRead>
UpperMemoryRecord upper_memory_record(const Memory& memory, const Arena& arena, const ArenaEnd& arena_end,
                                      WalkRead walk_read) {
  UpperMemoryRecord record;
  if (!arena.found) return record;
  uint8_t fill = 0;
  if (arena_end.damage == ArenaDamage::NOT_A_BLOCK && arena_end.block >= UPPER_MEMORY_PARAGRAPH &&
      detail::blank_paragraph(memory, arena_end.block, fill)) {
    record.paragraph = arena_end.block;
  } else if (arena.upper != NO_UPPER_MEMORY && arena.upper >= UPPER_MEMORY_PARAGRAPH && !arena.upper_followed &&
             detail::blank_paragraph(memory, arena.upper, fill)) {
    record.paragraph = arena.upper;
  } else {
    return record;
  }
  record.unshown = true;
  record.fill = fill;
  record.walk_read = walk_read();
  return record;
}

// The same for the census: the arena found in the memory, and the census's
// walk on vector `number` walked again, noting its reads, only where the
// dump shows blank upper memory.
template <typename Memory>
UpperMemoryRecord census_upper_memory(const Memory& memory, uint16_t number) {
  const Arena arena = find_arena(memory);
  if (!arena.found) return UpperMemoryRecord{};
  const ArenaEnd arena_end = walk_arena(memory, arena, [](const ArenaBlock&) { return false; });
  return upper_memory_record(memory, arena, arena_end, [&memory, number] {
    Reach reach;
    census::walk_driver_chain(number, memory, ReachObserver{&reach});
    return reach.upper;
  });
}

// The refusal, one line: what the dump does not show, and how to take one
// that does.  The sentence (about 250 characters) fits REFUSAL_TEXT_SIZE.
constexpr size_t REFUSAL_TEXT_SIZE = 400;

// The refusal's sentence, without a line end, into `out` (cut to `size`).
inline void upper_memory_refusal_text(char* out, size_t size, const UpperMemoryRecord& upper) {
  snprintf(out, size,
           "the dump does not show the upper memory DOS uses (DOS's blocks go on at %04Xh, all %02Xh in the dump), "
           "as a physical dump of a PC whose memory manager maps it by paging does; take it by linear address "
           "(QEMU: memsave 0 0x110000 FILE, or dump-guest-memory -p FILE)",
           upper.paragraph, upper.fill);
}

inline void write_upper_memory_refusal(FILE* out, const UpperMemoryRecord& upper) {
  char text[REFUSAL_TEXT_SIZE];
  upper_memory_refusal_text(text, sizeof text, upper);
  fprintf(out, "%s\n", text);
}

}  // namespace census_report

#endif
