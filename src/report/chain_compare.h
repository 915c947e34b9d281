// Two walks of one machine compared: what loading (or removing) a driver did
// to the chain, from the records of the two images' walks (walk_facts.h).
//
// Pairing: the counted handlers of both walks are paired by the linear
// address of their header, so one header reached through another
// segment:offset is the same handler; a walk that reaches one linear header
// more than once pairs its occurrences in order (the first before with the
// first after, ...).  Each pair is
//   kept     in both walks, the same unit count
//   units    in both, its unit count changed
//   added    only after
//   gone     only before
//   unknown  only on one side, while the other walk ran into a hole of its
//            dump before it ended: whether it is there cannot be told
// Handlers beyond a near miss are not paired.  The pairs come in the order
// of the walk after, each handler only before placed ahead of the first
// paired handler that followed it before.
//
// The verdict: plain lines, each one fact that explains the change list:
//   whole      a handler added at the head links to what held the vector before
//   cut        it links elsewhere; the handlers counted before and no longer
//              reached (their memory not freed) are lost
//   ends_walk  a header the walk ends at now nearly carries the signature,
//              or carried it before; the handlers beyond it counted before
//   loop       the walk after ends in a loop that the walk before did not end
//              in: which handler closes it, linking back to which
//   freed      a handler gone whose memory is a free block after
//   dangling   a handler still counted whose memory is a free block after
//   units      a handler whose unit count changed
//   unreached  handlers counted before, no longer reached, and no line
//              above accounts for them
//   hole       one of the dumps does not hold a header the walk needs
//   unchanged  every handler kept, the same total, the same end
// "Handlers added at the head" are those the walk after meets first, up to
// the first one it shares with the walk before; the last of them is the one
// whose link should lead to the old chain.
#ifndef CENSUS_REPORT_CHAIN_COMPARE_H
#define CENSUS_REPORT_CHAIN_COMPARE_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "report/walk_facts.h"

namespace census_report {

enum class Change : uint8_t { KEPT, UNITS, ADDED, GONE, UNKNOWN };

struct HandlerPair {
  Change change;
  std::optional<HandlerFacts> before;
  std::optional<HandlerFacts> after;
};

struct Verdict {
  enum Kind : uint8_t { WHOLE, CUT, ENDS_WALK, LOOP, FREED, DANGLING, UNITS, UNREACHED, HOLE, UNCHANGED };
  Kind kind;
  FarPtr handler{0, 0};   // the handler or header the line is about
  Owner owner{};          // its owner, as the report names it
  FarPtr link{0, 0};      // whole, cut: its link; loop: the handler linked back to
  FarPtr old_head{0, 0};  // whole, cut: what held the vector before
  uint32_t index = 0;     // loop: the position of the handler linked back to
  uint32_t handlers = 0;  // cut, ends_walk, unreached, unchanged: how many handlers
  uint32_t units = 0;     // and their units (freed, units: the handler's own)
  uint32_t old_units = 0; // units: its count before
  bool near_miss = false;      // ends_walk: the header nearly carries the signature
  bool counted_before = false; // ends_walk: the walk before counted it
  bool after_side = false;     // hole: in the dump after (else before)
  bool vector_entry = false;   // hole: the vector entry itself
};

struct Comparison {
  std::vector<HandlerPair> pairs;
  std::vector<Verdict> verdicts;
};

Comparison compare_walks(const WalkFacts& before, const WalkFacts& after);

// "kept", "units", "added", "gone", "unknown".
const char* change_name(Change change);
// "whole", "cut", ... as listed above.
const char* verdict_kind_name(Verdict::Kind kind);
// Whether the owner is a program, named.
inline bool names_a_program(const Owner& owner) { return owner.kind == OwnerKind::PROGRAM; }
// The verdict's line, without an ending newline.
std::string verdict_text(const Verdict& verdict);

}  // namespace census_report

#endif
