// One image's walk kept as a record of facts, for comparing two images of
// one machine: the handlers the census counts, in the round that makes the
// total, each with its address, link, units and owner; how the walk ended
// (with the handlers beyond a near miss, walked as the census walks); the
// total and status; and where the image's DOS arena holds free memory.
//
// The record is made by the chain report's own walks (find_end, then the
// census's walk with an observer that keeps each counted handler), so it
// holds exactly the handlers the report lists, in its order and positions,
// and ends where the report ends: a loop's counted round, a dump's hole.
// Unlike the report it keeps what it saw, one entry per handler.
#ifndef CENSUS_REPORT_WALK_FACTS_H
#define CENSUS_REPORT_WALK_FACTS_H

#include <stdint.h>

#include <vector>

#include "census/census.h"
#include "census/driver_chain.h"
#include "census/far_ptr.h"
#include "report/chain_report.h"
#include "report/dos_arena.h"

namespace census_report {

struct HandlerFacts {
  uint32_t position = 0;  // from 0, in its walk's list
  FarPtr address{0, 0};
  uint32_t linear = 0;
  uint8_t units = 0;
  FarPtr link{0, 0};  // where its link leads: the next handler, or where the walk ended
  OwnerName owner{};  // as the report's owner column names it
  bool block_free = false;  // a free DOS memory block holds the header
};

// A free block's data: linear addresses [begin, end).
struct FreeMemory {
  uint32_t begin;
  uint32_t end;
};

struct WalkFacts {
  uint16_t vector = 0;
  FarPtr entry{0, 0};  // the vector's entry in the vector table
  FarPtr head{0, 0};   // what the entry holds (unknown when end.vector_entry)
  std::vector<HandlerFacts> handlers;
  ChainEnd end;
  OwnerName end_owner{};   // the owner of the header that ends the walk
  bool near_miss = false;  // that header nearly carries the signature
  std::vector<HandlerFacts> beyond;  // the handlers its link leads to, not counted
  uint16_t total = 0;  // before the hole, for a walk into one
  std::vector<FreeMemory> free_memory;  // the data of the arena's free blocks

  bool status_known() const { return end.reason != ChainEnd::NOT_IN_DUMP; }
  unsigned status() const { return census::census_status(total); }
};

// Whether one of the image's free blocks holds linear `address`.
inline bool in_free_memory(const WalkFacts& walk, uint32_t address) {
  for (const FreeMemory& span : walk.free_memory) {
    if (span.begin <= address && address < span.end) return true;
  }
  return false;
}

namespace detail {

// Keeps each handler the listing walk lists (HandlerLister's rule): the
// round that makes the total; before a hole, the first round's handlers up
// to it.
template <typename Memory>
struct HandlerRecorder {
  const Memory* memory;
  const Arena* arena;
  const WalkFacts* walk;  // for its free memory
  const ChainEnd* end;
  std::vector<HandlerFacts>* kept;
  bool listing;

  void counted(FarPtr handler, uint8_t units, uint16_t) {
    if (!listing) return;
    if (end->reason == ChainEnd::NOT_IN_DUMP && kept->size() == end->held) {
      listing = false;
      return;
    }
    HandlerFacts facts;
    facts.position = static_cast<uint32_t>(kept->size());
    facts.address = handler;
    facts.linear = census::linear_address(handler);
    facts.units = units;
    facts.owner = owner_of(*memory, *arena, handler);
    facts.block_free = in_free_memory(*walk, facts.linear);
    kept->push_back(facts);
  }
  void second_round() {
    if (end->reason == ChainEnd::LOOP) listing = true;
  }
  void ended_at(FarPtr) {}
  void looped_back_to(FarPtr, uint32_t) {}
};

// Each handler's link is where the walk went next: the next handler, and
// from the last the header that ends the walk, the one a loop links back
// to, or the one a hole holds.
template <typename Memory>
void record_handlers(const Memory& memory, const Arena& arena, const WalkFacts& walk, FarPtr first,
                     const ChainEnd& end, std::vector<HandlerFacts>& kept) {
  census::walk_chain_from(first, memory,
                          HandlerRecorder<Memory>{&memory, &arena, &walk, &end, &kept, end.reason != ChainEnd::LOOP});
  for (size_t i = 0; i < kept.size(); ++i) kept[i].link = i + 1 < kept.size() ? kept[i + 1].address : end.address;
}

template <typename Memory>
std::vector<FreeMemory> free_blocks(const Memory& memory, const Arena& arena) {
  std::vector<FreeMemory> spans;
  if (!arena.found) return spans;
  walk_arena(memory, arena, [&](const ArenaBlock& block) {
    if (block.owner == FREE_OWNER) spans.push_back(FreeMemory{block.begin(), block.end()});
    return false;
  });
  return spans;
}

}  // namespace detail

// The facts of the walk on vector `number` over `memory`.
template <typename Memory>
WalkFacts record_walk(uint16_t number, const Memory& memory) {
  WalkFacts walk;
  const Arena arena = find_arena(memory);
  walk.vector = number;
  walk.entry = census::vector_entry_address(number);
  walk.free_memory = detail::free_blocks(memory, arena);
  if (!detail::holds(memory, walk.entry, detail::FAR_PTR_LENGTH)) {
    walk.end.reason = ChainEnd::NOT_IN_DUMP;
    walk.end.address = walk.entry;
    walk.end.vector_entry = true;
    return walk;
  }
  walk.head = memory.read_far_ptr(walk.entry);
  walk.end = detail::find_end(memory, walk.head);
  detail::record_handlers(memory, arena, walk, walk.head, walk.end, walk.handlers);
  walk.total = 0;
  for (const HandlerFacts& handler : walk.handlers) walk.total = static_cast<uint16_t>(walk.total + handler.units);

  if (walk.end.reason != ChainEnd::SIGNATURE || walk.end.null_link()) return walk;
  walk.end_owner = owner_of(memory, arena, walk.end.address);
  walk.near_miss = detail::near_miss_at(memory, walk.end.address).found;
  if (walk.near_miss && detail::holds_link(memory, walk.end.address)) {
    const FarPtr first = memory.read_far_ptr(census::plus(walk.end.address, census::LINK_OFFSET));
    detail::record_handlers(memory, arena, walk, first, detail::find_end(memory, first), walk.beyond);
  }
  return walk;
}

}  // namespace census_report

#endif
