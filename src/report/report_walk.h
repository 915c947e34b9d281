// The chain report's facts found on one memory and handed to a view
// (report_model.h), for the driver author whose count is not what they
// expected.  KVRLIST.COM finds and prints the same facts on the DOS machine
// itself.
//
// The report is the census's own walk (walk_chain_from with an observer,
// from the handler the vector entry holds), so it visits, counts and ends
// exactly where the census does, loop ending included.  It streams: nothing
// is kept per handler, so a chain of any length is handed over in constant
// memory.  On a chain that loops, the walk's first round is not the one that
// counts; the report therefore walks once without a word to learn how the
// chain ends, then again to hand over the handlers that make the total.  The
// memory must hold still between the two (an image does).
//
// The owner is the program, CONFIG.SYS driver or other holder of the header
// (dos_arena.h: Owners, OwnerKind), `-` outside every block.  A near miss (the ending header
// nearly carries the signature) comes with what its link leads to, walked
// as the census walks, without totals.
//
// A memory that may lack bytes (a dump with holes) says so with
// holds(FarPtr, uint16_t length); the report then ends at the first visited
// header whose signature test (byte by byte in the walk's order, up to the
// first byte that differs) or, for a signed header, whose count or link
// reads a byte the dump does not hold, and hands over only the handlers
// before it: where the census's walk reads a hole, and nowhere else.
//
// A memory that notes whether a read reached linear 100000h or above says
// so with read_beyond_1mib(); report_image learns it from a silent report
// first, so that the image's record says it before the walk is shown.
#ifndef CENSUS_REPORT_REPORT_WALK_H
#define CENSUS_REPORT_REPORT_WALK_H

#include <stdint.h>

#include "census/census.h"
#include "census/driver_chain.h"
#include "census/far_ptr.h"
#include "report/dos_arena.h"
#include "report/report_model.h"

namespace census_report {

namespace detail {

// Whether the memory holds the bytes a read needs: the walk's own test.
using census::detail::holds;

constexpr uint16_t FAR_PTR_LENGTH = 4;  // a link, or the vector entry

template <typename Memory>
bool holds_signature(const Memory& memory, FarPtr handler) {
  return holds(memory, census::plus(handler, census::SIGNATURE_OFFSET), census::SIGNATURE_LENGTH);
}
template <typename Memory>
bool holds_link(const Memory& memory, FarPtr handler) {
  return holds(memory, census::plus(handler, census::LINK_OFFSET), FAR_PTR_LENGTH);
}
// The walk's signature test at `handler` reads only bytes the dump holds: it
// compares byte by byte in order and stops at the first that differs, so a
// held byte that differs ends it before any byte the dump lacks.
template <typename Memory>
bool signature_test_held(const Memory& memory, FarPtr handler) {
  const FarPtr signature = census::plus(handler, census::SIGNATURE_OFFSET);
  for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
    const FarPtr at = census::plus(signature, i);
    if (!holds(memory, at, 1)) return false;
    if (memory.read_byte(at) != static_cast<uint8_t>(census::DRIVER_SIGNATURE[i])) return true;
  }
  return true;
}
template <typename Memory>
bool holds_signed_header(const Memory& memory, FarPtr handler) {
  return holds_signature(memory, handler) && holds(memory, census::plus(handler, census::COUNT_OFFSET), 1) &&
         holds_link(memory, handler);
}

// How a walk ended, with what the listing walk needs of the first round
// before a header not held.
struct ChainEnd {
  EndRecord record;
  uint32_t held = 0;        // the first round's handlers before a header not held
  uint16_t held_total = 0;  // and their total
};

// The first, silent walk: learns only how the chain ends, and where the
// first round meets a header the dump does not hold.
template <typename Memory>
struct EndFinder {
  const Memory* memory;
  ChainEnd* end;
  bool* in_second_round;

  void counted(FarPtr handler, uint8_t, uint16_t total) {
    EndRecord& record = end->record;
    if (record.reason == EndRecord::NOT_IN_DUMP || *in_second_round) return;
    if (!holds_signed_header(*memory, handler)) {
      record.reason = EndRecord::NOT_IN_DUMP;
      record.address = handler;
      return;
    }
    ++end->held;
    end->held_total = total;
  }
  void second_round() { *in_second_round = true; }
  void ended_at(FarPtr handler) {
    EndRecord& record = end->record;
    if (record.reason == EndRecord::NOT_IN_DUMP) return;
    record.reason = signature_test_held(*memory, handler) ? EndRecord::SIGNATURE : EndRecord::NOT_IN_DUMP;
    record.address = handler;
  }
  void looped_back_to(FarPtr handler, uint32_t index) {
    EndRecord& record = end->record;
    if (record.reason == EndRecord::NOT_IN_DUMP) return;
    record.reason = EndRecord::LOOP;
    record.address = handler;
    record.index = index;
  }
};

template <typename Memory>
ChainEnd find_end(const Memory& memory, FarPtr first_handler) {
  ChainEnd end;
  bool in_second_round = false;
  census::walk_chain_from(first_handler, memory, EndFinder<Memory>{&memory, &end, &in_second_round});
  return end;
}

// The memory, its arena, the owners found in it, the lister's own memory
// (for a report of the machine it runs on) and the view the facts go to.
template <typename Memory>
struct ReportWalk {
  const Memory& memory;
  Arena arena;
  Owners<Memory>* owners;
  ReportView& view;
  Lister lister;
};

// The finding of the header at `header`, the walk's handler `position`,
// handed over when it has one.
template <typename Memory>
void report_finding(const ReportWalk<Memory>& walk, uint32_t position, FarPtr header) {
  const Finding finding = finding_at(*walk.owners, walk.lister, header);
  if (finding.kind != FindingKind::NONE) walk.view.finding(FindingRecord{finding.kind, position, header, finding.lister});
}

// The listing walk: hands over each handler of the round that makes the
// total as the walk counts it; for a walk into a hole, the handlers of the
// first round before the hole.  With `findings`, each handler's finding
// instead, and the count of handlers walked there.
template <typename Memory>
struct HandlerLister {
  const ReportWalk<Memory>* walk;
  const ChainEnd* end;
  bool beyond;
  bool listing;  // false during a looping chain's first round
  uint32_t* findings = nullptr;
  uint32_t position = 0;

  void counted(FarPtr handler, uint8_t units, uint16_t total) {
    if (!listing) return;
    if (end->record.reason == EndRecord::NOT_IN_DUMP && position == end->held) {
      listing = false;
      return;
    }
    if (findings != nullptr) {
      report_finding(*walk, (*findings)++, handler);
      return;
    }
    walk->view.handler(HandlerRecord{position, handler, census::linear_address(handler), units, total, beyond,
                                     walk->owners->of(handler)});
    ++position;
  }
  void second_round() {
    if (end->record.reason == EndRecord::LOOP) listing = true;
  }
  void ended_at(FarPtr) {}
  void looped_back_to(FarPtr, uint32_t) {}
};

// Hands over the handlers of the walk from `first_handler` that ends as
// `end` says; returns the walk's total (before the hole, for one into a
// hole).
template <typename Memory>
uint16_t list_handlers(const ReportWalk<Memory>& walk, FarPtr first_handler, const ChainEnd& end, bool beyond) {
  const uint16_t total = census::walk_chain_from(
      first_handler, walk.memory,
      HandlerLister<Memory>{&walk, &end, beyond, end.record.reason != EndRecord::LOOP});
  return end.record.reason == EndRecord::NOT_IN_DUMP ? end.held_total : total;
}

// The findings of the counted walk from `first_handler` that ends as `end`
// says: its handlers' (the round that makes the total, walked again), then
// the header that ends it, whose position follows theirs.
template <typename Memory>
void report_findings(const ReportWalk<Memory>& walk, FarPtr first_handler, const ChainEnd& end) {
  uint32_t handlers = 0;
  census::walk_chain_from(first_handler, walk.memory,
                          HandlerLister<Memory>{&walk, &end, false, end.record.reason != EndRecord::LOOP, &handlers});
  if (end.record.reason == EndRecord::SIGNATURE) report_finding(walk, handlers, end.record.address);
}

template <typename Memory>
bool signature_at(const Memory& memory, FarPtr header, uint16_t offset) {
  for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
    if (memory.read_byte(census::plus(header, static_cast<uint16_t>(offset + i))) !=
        static_cast<uint8_t>(census::DRIVER_SIGNATURE[i])) {
      return false;
    }
  }
  return true;
}

// Checked in this order: bytes that differ, the signature one byte early,
// one byte late.
template <typename Memory>
NearMiss near_miss_at(const Memory& memory, FarPtr header) {
  NearMiss miss;
  uint16_t differing = 0;
  for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
    const uint16_t offset = static_cast<uint16_t>(census::SIGNATURE_OFFSET + i);
    const uint8_t byte = memory.read_byte(census::plus(header, offset));
    if (byte == static_cast<uint8_t>(census::DRIVER_SIGNATURE[i])) continue;
    if (differing < NearMiss::MOST_DIFFERING) {
      miss.offset[differing] = static_cast<uint8_t>(offset);
      miss.byte[differing] = byte;
    }
    ++differing;
  }
  if (differing <= NearMiss::MOST_DIFFERING) {
    miss.found = true;
    miss.differing = differing;
  } else if (signature_at(memory, header, census::SIGNATURE_OFFSET - 1)) {
    miss.found = true;
    miss.shift = -1;
  } else if (signature_at(memory, header, census::SIGNATURE_OFFSET + 1)) {
    miss.found = true;
    miss.shift = 1;
  }
  return miss;
}

// The end record completed from memory: its linear address, and for a
// missing signature the header's ten bytes and, on the counted walk, how
// nearly it carries the signature.
template <typename Memory>
EndRecord completed_end(const Memory& memory, EndRecord end, bool beyond) {
  end.beyond = beyond;
  end.linear = census::linear_address(end.address);
  if (end.reason != EndRecord::SIGNATURE) return end;
  for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
    end.bytes[i] = memory.read_byte(census::plus(end.address, static_cast<uint16_t>(census::SIGNATURE_OFFSET + i)));
  }
  if (!beyond && !end.null_link()) end.near_miss = near_miss_at(memory, end.address);
  return end;
}

// What lies beyond a near miss: the handlers its link leads to, walked as
// the census walks, then how that walk ends.
template <typename Memory>
void report_beyond(const ReportWalk<Memory>& walk, FarPtr near_miss) {
  walk.view.beyond_begins();
  ChainEnd end;
  if (holds_link(walk.memory, near_miss)) {
    const FarPtr first = walk.memory.read_far_ptr(census::plus(near_miss, census::LINK_OFFSET));
    end = find_end(walk.memory, first);
    list_handlers(walk, first, end, true);
  } else {
    end.record.reason = EndRecord::NOT_IN_DUMP;
    end.record.address = near_miss;
  }
  walk.view.end(completed_end(walk.memory, end.record, true));
}

// Each trusted block of the arena, then each run of addresses the dump
// lacks, for a view that draws memory.
template <typename Memory>
void report_memory_map(const ReportWalk<Memory>& walk) {
  if (walk.arena.found) {
    walk_arena(walk.memory, walk.arena, [&walk](const ArenaBlock& block) {
      walk.view.block(
          BlockRecord{block.paragraph, block.type, block.begin(), block.end(), walk.owners->owner_named(block.owner)});
      return false;
    });
  }
  constexpr uint32_t SPACE = census::linear_address(census::make_far_ptr(0xFFFF, 0xFFFF)) + 1;
  const auto held = [&walk](uint32_t linear, uint16_t length) {
    return holds(walk.memory, census::make_far_ptr(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)),
                 length);
  };
  uint32_t linear = 0;
  while (linear < SPACE) {
    if (held(linear, 1)) {
      // Held runs are long: skip the largest held stretch a probe confirms.
      uint16_t step = 0x8000;
      while (step > 1 && (linear + step > SPACE || !held(linear, step))) step = static_cast<uint16_t>(step / 2);
      linear += step;
      continue;
    }
    const uint32_t first = linear;
    while (linear < SPACE && !held(linear, 1)) ++linear;
    walk.view.hole(LinearSpan{first, linear - 1});
  }
}

template <typename Memory>
ArenaRecord arena_record(const Memory& memory, const Arena& arena) {
  ArenaRecord record;
  if (!arena.found) return record;
  record.found = true;
  record.first = arena.first;
  const ArenaEnd arena_end = walk_arena(memory, arena, [](const ArenaBlock&) { return false; });
  record.damage = arena_end.damage;
  record.damaged_block = arena_end.block;
  return record;
}

}  // namespace detail

// Hands the facts of the walk on vector `number` over `memory` to `view`,
// from the vector on; returns the census total, or the total before the
// hole for a walk into one.  `lister`: the listing program's own memory,
// for a report of the machine it runs on.
template <typename Memory>
uint16_t report_chain(ReportView& view, uint16_t number, const Memory& memory, const Arena& arena,
                      const Lister& lister = Lister{}) {
  using detail::ChainEnd;
  Owners<Memory> owners(memory, arena);
  const detail::ReportWalk<Memory> walk{memory, arena, &owners, view, lister};
  const FarPtr entry = census::vector_entry_address(number);

  ChainEnd end;
  VectorRecord vector{number, entry, detail::holds(memory, entry, detail::FAR_PTR_LENGTH), FarPtr{0, 0}};
  if (vector.entry_held) {
    vector.first_handler = memory.read_far_ptr(entry);
    end = detail::find_end(memory, vector.first_handler);
  } else {
    end.record.reason = EndRecord::NOT_IN_DUMP;
    end.record.address = entry;
    end.record.vector_entry = true;
  }
  view.vector(vector);

  const uint16_t total = vector.entry_held ? detail::list_handlers(walk, vector.first_handler, end, false) : 0;
  const EndRecord end_record = detail::completed_end(memory, end.record, false);
  view.end(end_record);
  if (end_record.near_miss.found) detail::report_beyond(walk, end_record.address);
  if (view.wants_memory_map()) detail::report_memory_map(walk);
  const ArenaRecord arena_state = detail::arena_record(memory, walk.arena);
  view.arena_walked(arena_state);
  if (vector.entry_held && hooked_through_dos(number)) detail::report_findings(walk, vector.first_handler, end);
  const bool status_known = end_record.reason != EndRecord::NOT_IN_DUMP;
  view.summary(SummaryRecord{total, status_known, census::census_status(total), arena_state});
  return total;
}

// The same with the arena found in the memory.
template <typename Memory>
uint16_t report_chain(ReportView& view, uint16_t number, const Memory& memory, const Lister& lister = Lister{}) {
  return report_chain(view, number, memory, find_arena(memory), lister);
}

namespace detail {

template <typename Memory, typename = void>
struct notes_reads_beyond_1mib {
  static constexpr bool value = false;
};
template <typename Memory>
struct notes_reads_beyond_1mib<Memory, decltype(void(census::detail::declared_value<const Memory&>().read_beyond_1mib()))> {
  static constexpr bool value = true;
};

// A view that takes every fact and shows none.
class SilentView : public ReportView {
 public:
  void begin(const ImageRecord&) override {}
  void vector(const VectorRecord&) override {}
  void handler(const HandlerRecord&) override {}
  void end(const EndRecord&) override {}
  void beyond_begins() override {}
  void summary(const SummaryRecord&) override {}
};

// Whether the report's reads reach linear 100000h or above, and how the dump
// answers them there.
template <typename Memory>
ImageRecord::Beyond1MiB beyond_1mib(uint16_t number, const Memory& memory, const Arena& arena, bool wraps_at_1mib) {
  if constexpr (notes_reads_beyond_1mib<Memory>::value) {
    SilentView silent;
    report_chain(silent, number, memory, arena);
    if (!memory.read_beyond_1mib()) return ImageRecord::STAYED_BELOW;
    return wraps_at_1mib ? ImageRecord::WRAPPED : ImageRecord::HELD;
  } else {
    (void)number, (void)memory, (void)arena, (void)wraps_at_1mib;
    return ImageRecord::STAYED_BELOW;
  }
}

}  // namespace detail

// The report of one image: its record first (with whether the walk reads at
// or past 100000h), then the facts of the walk on vector `number`.
template <typename Memory>
uint16_t report_image(ReportView& view, const ImageLabel& image, uint16_t number, const Memory& memory) {
  const Arena arena = find_arena(memory);  // once: the search reads conventional memory whole
  view.begin(ImageRecord{image, detail::beyond_1mib(number, memory, arena, image.wraps_at_1mib)});
  return report_chain(view, number, memory, arena);
}

}  // namespace census_report

#endif
