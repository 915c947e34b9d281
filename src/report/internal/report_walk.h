// The steps of the chain report's walk (report/report_walk.h holds its entry
// points and what the walk is): the chain's end and reach found first, the
// near miss, the listing walk that hands each handler over with its owner and
// finding, the memory map, the arena's record, and the tests of how the
// image answers past 1 MiB.
#ifndef CENSUS_REPORT_INTERNAL_REPORT_WALK_H
#define CENSUS_REPORT_INTERNAL_REPORT_WALK_H

#include <stdint.h>
#include <string.h>

#include <vector>

#include "census/census.h"
#include "census/driver_chain.h"
#include "census/far_ptr.h"
#include "report/arena_walk.h"
#include "report/list_of_lists.h"
#include "report/dump_vector.h"
#include "report/owners.h"
#include "report/physical_dump.h"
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

// The chain's walk: learns how the chain ends, where the first round meets
// a header the dump does not hold, and where the walk's reads reached.
template <typename Memory>
struct EndFinder {
  const Memory* memory;
  ChainEnd* end;
  Reach* reach;
  bool in_second_round = false;

  void counted(FarPtr handler, uint8_t, uint16_t total) {
    note_reach(*reach, handler, COUNTED_FIRST_BYTE, HEADER_LAST_BYTE);
    EndRecord& record = end->record;
    if (record.reason == EndRecord::NOT_IN_DUMP || in_second_round) return;
    if (!holds_signed_header(*memory, handler)) {
      record.reason = EndRecord::NOT_IN_DUMP;
      record.address = handler;
      return;
    }
    ++end->held;
    end->held_total = total;
  }
  void second_round() { in_second_round = true; }
  void ended_at(FarPtr handler) {
    note_reach(*reach, handler, ENDING_FIRST_BYTE, HEADER_LAST_BYTE);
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

// The observer is passed by value: it reaches the end and the reach
// through pointers, and its round through the one it was given.
template <typename Memory>
struct EndFinderRef {
  EndFinder<Memory>* finder;
  void counted(FarPtr handler, uint8_t units, uint16_t total) { finder->counted(handler, units, total); }
  void second_round() { finder->second_round(); }
  void ended_at(FarPtr handler) { finder->ended_at(handler); }
  void looped_back_to(FarPtr handler, uint32_t index) { finder->looped_back_to(handler, index); }
};

template <typename Memory>
ChainEnd find_end(const Memory& memory, FarPtr first_handler, Reach& reach) {
  ChainEnd end;
  EndFinder<Memory> finder{&memory, &end, &reach};
  census::walk_chain_from(first_handler, memory, EndFinderRef<Memory>{&finder});
  return end;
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

// Where a header at `address` is read: 1 MiB lower when the memory wraps
// there.
struct ReadAt {
  uint32_t linear;
  bool wrapped;
};
inline ReadAt read_at(FarPtr address, bool wraps) {
  const uint32_t linear = census::linear_address(address);
  if (wraps && linear >= HIGH_MEMORY) return ReadAt{linear - HIGH_MEMORY, true};
  return ReadAt{linear, false};
}

// The end record's bytes: its linear address, and for a missing signature
// the header's ten bytes and, on the counted walk, how nearly it carries
// the signature.  (Owner and finding come with the listing.)
template <typename Memory>
EndRecord read_end(const Memory& memory, EndRecord end, bool beyond, bool wraps, Reach& reach) {
  end.beyond = beyond;
  const ReadAt at = read_at(end.address, wraps);
  end.linear = at.linear;
  end.wrapped = at.wrapped;
  if (end.reason != EndRecord::SIGNATURE) return end;
  for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
    end.bytes[i] = memory.read_byte(census::plus(end.address, static_cast<uint16_t>(census::SIGNATURE_OFFSET + i)));
  }
  if (!beyond && !end.null_link()) {
    end.near_miss = near_miss_at(memory, end.address);
    note_reach(reach, end.address, ENDING_FIRST_BYTE - 1, HEADER_LAST_BYTE + 1);
  }
  return end;
}

// The facts of the chain, found before anything is shown.
struct ChainFacts {
  VectorRecord vector{};
  ChainEnd end;
  Reach census_reach;   // the census's own reads: counted headers, the ending one
  Reach reach;          // and the report's: the near miss, the walk beyond it
  bool has_beyond = false;
  bool beyond_link_held = false;
  FarPtr beyond_first{0, 0};
  ChainEnd beyond;
};

template <typename Memory>
ChainFacts find_chain_facts(const Memory& memory, uint16_t number, bool wraps) {
  ChainFacts facts;
  const FarPtr entry = census::vector_entry_address(number);
  facts.vector = VectorRecord{number, entry, holds(memory, entry, FAR_PTR_LENGTH), FarPtr{0, 0}};
  note_reach(facts.census_reach, entry, 0, FAR_PTR_LENGTH - 1);
  if (facts.vector.entry_held) {
    facts.vector.first_handler = memory.read_far_ptr(entry);
    facts.end = find_end(memory, facts.vector.first_handler, facts.census_reach);
  } else {
    facts.end.record.reason = EndRecord::NOT_IN_DUMP;
    facts.end.record.address = entry;
    facts.end.record.vector_entry = true;
  }
  facts.reach = facts.census_reach;
  facts.end.record = read_end(memory, facts.end.record, false, wraps, facts.reach);
  if (!facts.end.record.near_miss.found) return facts;
  facts.has_beyond = true;
  const FarPtr near_miss = facts.end.record.address;
  facts.beyond_link_held = holds_link(memory, near_miss);
  if (facts.beyond_link_held) {
    facts.beyond_first = memory.read_far_ptr(census::plus(near_miss, census::LINK_OFFSET));
    facts.beyond = find_end(memory, facts.beyond_first, facts.reach);
  } else {
    facts.beyond.record.reason = EndRecord::NOT_IN_DUMP;
    facts.beyond.record.address = near_miss;
  }
  facts.beyond.record = read_end(memory, facts.beyond.record, true, wraps, facts.reach);
  return facts;
}

// The memory, its owners, the lister's own memory (for a report of the
// machine it runs on), how it answers past 1 MiB and the view the facts go
// to.
template <typename Memory>
struct ReportWalk {
  const Memory& memory;
  Owners<Memory>* owners;
  ReportView& view;
  Lister lister;
  bool wraps;
  // Of the counted walk, handed over after the arena; none for a vector
  // that no program hooks through DOS (findings.h).
  std::vector<FindingRecord>* findings;
};

template <typename Memory>
void own(const ReportWalk<Memory>& walk, uint32_t linear, bool wrapped, FarPtr address, Owner& owner,
         Finding& finding) {
  owner = !wrapped && linear >= HIGH_MEMORY ? walk.owners->of(address) : walk.owners->at(linear);
  finding = walk.findings != nullptr ? finding_at(*walk.owners, walk.lister, linear) : Finding{};
}

// The listing walk: hands over each handler of the round that makes the
// total as the walk counts it; for a walk into a hole, the handlers of the
// first round before the hole.
template <typename Memory>
struct HandlerLister {
  const ReportWalk<Memory>* walk;
  const ChainEnd* end;
  bool beyond;
  bool listing;  // false during a looping chain's first round
  uint32_t position = 0;

  void counted(FarPtr handler, uint8_t units, uint16_t total) {
    if (!listing) return;
    if (end->record.reason == EndRecord::NOT_IN_DUMP && position == end->held) {
      listing = false;
      return;
    }
    HandlerRecord record;
    record.position = position;
    record.address = handler;
    const ReadAt at = read_at(handler, walk->wraps);
    record.linear = at.linear;
    record.wrapped = at.wrapped;
    record.units = units;
    record.total = total;
    record.beyond = beyond;
    own(*walk, at.linear, at.wrapped, handler, record.owner, record.finding);
    if (!beyond && record.finding.kind != FindingKind::NONE) {
      walk->findings->push_back(FindingRecord{record.finding.kind, position, handler, record.finding.lister});
    }
    walk->view.handler(record);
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
// hole) and how many handlers it handed over.
template <typename Memory>
uint16_t list_handlers(const ReportWalk<Memory>& walk, FarPtr first_handler, const ChainEnd& end, bool beyond,
                       uint32_t& listed) {
  struct Counting {
    HandlerLister<Memory> lister;
    uint32_t* listed;
    void counted(FarPtr handler, uint8_t units, uint16_t total) {
      lister.counted(handler, units, total);
      *listed = lister.position;
    }
    void second_round() { lister.second_round(); }
    void ended_at(FarPtr handler) { lister.ended_at(handler); }
    void looped_back_to(FarPtr handler, uint32_t index) { lister.looped_back_to(handler, index); }
  };
  listed = 0;
  const uint16_t total = census::walk_chain_from(
      first_handler, walk.memory,
      Counting{HandlerLister<Memory>{&walk, &end, beyond, end.record.reason != EndRecord::LOOP}, &listed});
  return end.record.reason == EndRecord::NOT_IN_DUMP ? end.held_total : total;
}

// The end record with its owner and finding; the ending header's finding,
// on the counted walk, follows the handlers'.
template <typename Memory>
EndRecord owned_end(const ReportWalk<Memory>& walk, EndRecord end, uint32_t handlers) {
  if (end.vector_entry || end.null_link()) return end;
  own(walk, end.linear, end.wrapped, end.address, end.owner, end.finding);
  if (end.reason != EndRecord::SIGNATURE) end.finding = Finding{};  // a loop's header is listed; a hole's unread
  if (!end.beyond && end.finding.kind != FindingKind::NONE) {
    walk.findings->push_back(FindingRecord{end.finding.kind, handlers, end.address, end.finding.lister});
  }
  if (end.beyond) end.finding = Finding{};
  return end;
}

// Each trusted block of the arena (from the owner table), then each run of
// addresses the dump lacks, for a view that draws memory.
template <typename Memory>
void report_memory_map(const ReportWalk<Memory>& walk) {
  walk.owners->each_block([&walk](const ArenaBlock& block) {
    walk.view.block(
        BlockRecord{block.paragraph, block.type, block.begin(), block.end(), walk.owners->owner_named(block.owner)});
  });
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
ArenaRecord arena_record(Owners<Memory>& owners) {
  ArenaRecord record;
  const Arena& arena = owners.arena();
  if (!arena.found) return record;
  record.found = true;
  record.first = arena.first;
  const ArenaEnd arena_end = owners.arena_end();
  record.damage = arena_end.damage;
  record.damaged_block = arena_end.block;
  return record;
}

// The listing of facts already found: the vector, the handlers, the end,
// what lies beyond a near miss, the memory map, the arena, the findings and
// the summary.
template <typename Memory>
uint16_t hand_over(const ReportWalk<Memory>& walk, const ChainFacts& facts) {
  walk.view.vector(facts.vector);
  uint32_t listed = 0;
  const uint16_t total =
      facts.vector.entry_held ? list_handlers(walk, facts.vector.first_handler, facts.end, false, listed) : 0;
  const EndRecord end = owned_end(walk, facts.end.record, listed);
  walk.view.end(end);
  if (facts.has_beyond) {
    walk.view.beyond_begins();
    uint32_t beyond_listed = 0;
    if (facts.beyond_link_held) list_handlers(walk, facts.beyond_first, facts.beyond, true, beyond_listed);
    walk.view.end(owned_end(walk, facts.beyond.record, beyond_listed));
  }
  if (walk.view.wants_memory_map()) report_memory_map(walk);
  const ArenaRecord arena = arena_record(*walk.owners);
  walk.view.arena_walked(arena);
  if (walk.findings != nullptr) {
    for (const FindingRecord& finding : *walk.findings) walk.view.finding(finding);
  }
  const bool status_known = end.reason != EndRecord::NOT_IN_DUMP;
  walk.view.summary(SummaryRecord{total, status_known, census::census_status(total), arena});
  return total;
}

constexpr uint16_t A20_TEST_BYTES = 512;  // of the vector table, against FFFF:0010 onward

// The machine's own A20 test, read only: the bytes from FFFF:0010 read as
// those from 0000:0000 (KVRLIST.COM tests the same bytes on the machine).
template <typename Memory>
bool a20_test_wraps(const Memory& memory) {
  if (!holds(memory, census::make_far_ptr(0xFFFF, 0x0010), A20_TEST_BYTES) ||
      !holds(memory, census::make_far_ptr(0, 0), A20_TEST_BYTES)) {
    return false;
  }
  for (uint16_t i = 0; i < A20_TEST_BYTES; ++i) {
    if (memory.read_byte(census::make_far_ptr(0xFFFF, static_cast<uint16_t>(0x10 + i))) !=
        memory.read_byte(census::make_far_ptr(0, i))) {
      return false;
    }
  }
  return true;
}

constexpr uint32_t HIGH_BYTES = 0xFFF0;  // of an image, at and past 1 MiB

// An image's FFF0h bytes from 1 MiB on repeat its first FFF0h: an image
// taken with A20 off, as KVRDUMP takes one on such a machine.
template <typename Memory>
bool top_repeats_bottom(const Memory& memory) {
  const FarPtr high = census::make_far_ptr(0xFFFF, 0x0010);  // linear 100000h
  const FarPtr low = census::make_far_ptr(0, 0);
  if (!holds(memory, high, HIGH_BYTES) || !holds(memory, low, HIGH_BYTES)) return false;
  if constexpr (census::detail::has_contiguous_view<Memory>::value) {
    const uint8_t* high_bytes = memory.contiguous(high, HIGH_BYTES);
    const uint8_t* low_bytes = memory.contiguous(low, HIGH_BYTES);
    if (high_bytes != nullptr && low_bytes != nullptr) return memcmp(high_bytes, low_bytes, HIGH_BYTES) == 0;
  }
  for (uint16_t i = 0; i < HIGH_BYTES; ++i) {
    if (memory.read_byte(census::plus(high, i)) != memory.read_byte(census::plus(low, i))) return false;
  }
  return true;
}

}  // namespace detail

}  // namespace census_report

#endif
