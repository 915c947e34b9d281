// The chain report's facts found on one memory and handed to a view
// (report_model.h), for the driver author whose count is not what they
// expected.  KVRLIST.COM finds and prints the same facts on the DOS machine
// itself.
//
// The report is the census's own walk (walk_chain_from with an observer,
// from the handler the vector entry holds), so it visits, counts and ends
// exactly where the census does, loop ending included.  Each fact is found
// once:
//   - the chain's walk learns how the chain ends (and where it meets a
//     header the dump does not hold), where its reads reached (upper
//     memory, 100000h and up), the near miss and how the walk beyond it
//     ends: the facts the image's record and the end need before the
//     handlers are shown;
//   - the listing walk then hands over each handler of the round that
//     makes the total, each with its owner and finding from the one owner
//     table (owners.h: Owners) that also gives the arena's state and the
//     memory map.  On a chain that loops, the walk's first round is not the
//     one that counts, so a listing that keeps nothing per handler cannot
//     be made in the first walk; the memory must hold still between the two
//     (an image does).
// Nothing is kept per handler but the findings (five lines of warning
// each), so a chain of any length is listed in constant memory.
//
// The owner is the program, CONFIG.SYS driver or other holder of the
// memory read (owners.h: OwnerKind), `-` outside every block.  A header
// at or past 100000h in memory that answers there with the bytes 1 MiB lower
// (A20 off: a 1 MiB dump, or one whose 64 KiB past 1 MiB repeat its first,
// or the machine's own A20 test) is read wrapped: its record gives the
// linear address actually read and the owner there.
//
// A memory that may lack bytes (a dump with holes) says so with
// holds(FarPtr, uint16_t length); the report then ends at the first visited
// header whose signature test (byte by byte in the walk's order, up to the
// first byte that differs) or, for a signed header, whose count or link
// reads a byte the dump does not hold, and hands over only the handlers
// before it: where the census's walk reads a hole, and nowhere else.
//
// The entry points stand here; the walk's steps in internal/report_walk.h.
#ifndef CENSUS_REPORT_REPORT_WALK_H
#define CENSUS_REPORT_REPORT_WALK_H

#include <stdint.h>

#include <vector>

#include "census/far_ptr.h"
#include "report/arena_walk.h"
#include "report/dump_vector.h"
#include "report/internal/report_walk.h"
#include "report/list_of_lists.h"
#include "report/owners.h"
#include "report/physical_dump.h"
#include "report/report_model.h"

namespace census_report {

// Hands the facts of the walk on vector `number` over `memory` to `view`,
// from the vector on; returns the census total, or the total before the
// hole for a walk into one.  `lister`: the listing program's own memory,
// for a report of the machine it runs on, whose A20 line the same bytes
// test that KVRLIST.COM tests.
template <typename Memory>
uint16_t report_chain(ReportView& view, uint16_t number, const Memory& memory, const Arena& arena,
                      const Lister& lister = Lister{}) {
  const bool wraps = detail::a20_test_wraps(memory);
  Owners<Memory> owners(memory, arena);
  std::vector<FindingRecord> findings;
  const detail::ChainFacts facts = detail::find_chain_facts(memory, number, wraps);
  return detail::hand_over(
      detail::ReportWalk<Memory>{memory, &owners, view, lister, wraps, hooked_through_dos(number) ? &findings : nullptr},
      facts);
}

// The same with the arena found in the memory.
template <typename Memory>
uint16_t report_chain(ReportView& view, uint16_t number, const Memory& memory, const Lister& lister = Lister{}) {
  return report_chain(view, number, memory, find_arena(memory), lister);
}

// What report_image found: the total, and whether it refused the image
// (then the view was handed nothing: the dump does not show the memory its
// count rests on, `upper` says which).
struct ImageReport {
  uint16_t total = 0;
  bool refused = false;
  UpperMemoryRecord upper;
};

// The report of one image: its record first (with how the walk read at or
// past 100000h, the upper memory the dump does not show, and the vector
// the dump's own environments name), then the facts of the walk on vector
// `number`.
template <typename Memory>
ImageReport report_image(ReportView& view, const ImageLabel& label, uint16_t number, const Memory& memory) {
  const Arena arena = find_arena(memory);  // once: the search reads conventional memory whole
  Owners<Memory> owners(memory, arena);
  ImageRecord image;
  image.label = label;
  image.vector = number;
  // The bytes past 1 MiB are compared only where the walk reads there; the
  // ends found are then read again as wrapped (a handler is read wrapped
  // when it is listed).
  detail::ChainFacts facts = detail::find_chain_facts(memory, number, label.wraps_at_1mib);
  const bool repeats = facts.reach.past_1mib && !label.wraps_at_1mib && detail::top_repeats_bottom(memory);
  const bool wraps = label.wraps_at_1mib || repeats;
  if (repeats) {
    for (EndRecord* end : {&facts.end.record, &facts.beyond.record}) {
      const detail::ReadAt at = detail::read_at(end->address, true);
      end->linear = at.linear;
      end->wrapped = at.wrapped;
    }
  }
  if (facts.reach.past_1mib) {
    image.beyond_1mib = wraps ? ImageRecord::WRAPPED : ImageRecord::HELD;
    image.a20 = label.wraps_at_1mib ? A20Evidence::NO_BYTES_THERE : repeats ? A20Evidence::REPEATS_BOTTOM
                                                                            : A20Evidence::HELD;
  }
  image.upper = upper_memory_record(memory, arena, owners.arena_end(), [&facts] { return facts.census_reach.upper; });
  ImageReport report;
  report.upper = image.upper;
  if (image.upper.refused()) {
    report.refused = true;
    return report;
  }
  if (image.upper.unshown) owners.not_shown_at(image.upper.paragraph);
  image.dump_vector = find_dump_vector(memory, owners);
  view.begin(image);
  std::vector<FindingRecord> findings;
  report.total = detail::hand_over(
      detail::ReportWalk<Memory>{memory, &owners, view, Lister{}, wraps, hooked_through_dos(number) ? &findings : nullptr},
      facts);
  return report;
}

}  // namespace census_report

#endif
