// Two walks of one machine compared: what loading (or removing) a driver did
// to the chain, from the records of the two images' walks (walk_facts.h).
// The comparison adds only the pairing and the verdicts; every fact it
// states of one image is that image's record.
//
// Pairing: the counted handlers of both walks are paired by the linear
// address the walk actually read their header at (a header past 1 MiB in
// an image read wrapped is the header 1 MiB lower), so one header reached
// through another segment:offset is the same handler; a walk that reaches
// one header more than once pairs its occurrences in order.  Each pair is
//   kept     in both walks, the same unit count
//   units    in both, its unit count changed
//   added    only after
//   gone     only before
//   unknown  only on one side, while the other dump cannot tell: its walk
//            ran into a hole, or it does not hold the header
// Handlers beyond a near miss are not paired.  The pairs come in the order
// of the walk after, each handler only before placed ahead of the first
// paired handler that followed it before.
//
// Where each handler counted before stands in the dump after (Standing) is
// looked up in that dump by the report's own rules: whether it holds the
// header, whether the header's memory is free or the lister's (findings.h),
// whether it still carries the signature.
//
// The verdicts.  The pairs fall into gaps: the runs of added, gone and
// unknown pairs between two kept ones (or the vector, or the end).  Each
// gap is judged once, by the rules of VERDICT_RULES below (in this order),
// and every added and every gone handler stands in exactly one verdict (its
// `added` or `gone` list); a verdict with neither states a change of its
// own (units, a block freed under a counted handler, the end, a hole);
// `whole` and `unchanged` stand only alone.
#ifndef CENSUS_REPORT_CHAIN_COMPARE_H
#define CENSUS_REPORT_CHAIN_COMPARE_H

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "report/findings.h"
#include "report/report_walk.h"
#include "report/walk_facts.h"

namespace census_report {

enum class Change : uint8_t { KEPT, UNITS, ADDED, GONE, UNKNOWN };

struct HandlerPair {
  Change change;
  std::optional<HandlerFacts> before;
  std::optional<HandlerFacts> after;
};

// Where a handler counted before stands in the dump after.
struct Standing {
  enum State : uint8_t { NOT_HELD, FREED, SIGNED, UNSIGNED };
  State state = NOT_HELD;
  FindingKind finding = FindingKind::NONE;  // FREED: a free block, or the lister's memory
  const char* lister = "";                  // for the lister's memory: its name
};

struct Verdict {
  enum Kind : uint8_t {
    HOLE, A20, RELOADED, MENDED, HIDDEN, CUT, UNHOOKED, FREED, ERASED, UNKNOWN, DANGLING, ADDED, UNITS, END,
    WHOLE, UNCHANGED
  };
  enum Place : uint8_t { AT_HEAD, IN_MIDDLE, AT_END };
  Kind kind = UNCHANGED;
  Place place = AT_HEAD;   // where the added handlers, or the link at stake, stand
  std::vector<uint32_t> added;  // the positions after of the added handlers it explains
  std::vector<uint32_t> gone;   // the positions before of the gone handlers it explains
  uint32_t added_units = 0;     // their units
  uint32_t gone_units = 0;
  std::optional<HandlerFacts> first_added;  // the first of each, named
  std::optional<HandlerFacts> first_gone;
  std::optional<HandlerFacts> prev;  // the handler whose link leads into the gap (none: the vector);
                                     // end: the last handler before
  std::optional<HandlerFacts> last;  // the handler whose link is at stake (the last added, the last
                                     // gone); end, hidden: the last handler after
  FarPtr link{0, 0};   // what that link, or the vector, leads to now
  FarPtr was{0, 0};    // what it led to before
  std::optional<HandlerFacts> replaced;  // added: the last gone handler of its gap
  bool link_said = false;   // freed: the link into the gap leads where the last gone led
  std::optional<HandlerFacts> handler;  // units, dangling: the handler (after); units: before
  uint32_t units = 0;       // units: the count now and before; whole, unchanged: the total
  uint32_t old_units = 0;
  uint32_t handlers = 0;    // whole, unchanged: how many
  EndRecord end;            // hidden, mended, end: the end after; hole: the end of the side with the hole
  Owner end_owner{};
  bool end_counted_before = false;  // hidden: the header that ends the walk now was counted before
  EndRecord old_end;                // mended, end: the end before
  Owner old_end_owner{};
  FindingKind finding = FindingKind::NONE;  // hidden, dangling, freed: free memory or the lister's
  const char* lister = "";
  bool after_side = true;   // hole: the dump with the hole is the one after
};

struct Comparison {
  std::vector<HandlerPair> pairs;
  std::vector<Verdict> verdicts;
};

// The rules, in the order they are tried on each gap: for each kind, when
// it is said and its sentence (A: an address, N, U: handlers and units,
// WHO: "NAME at A", a device "NAME (device) at A", or "the handler at A";
// HANDLERS: "WHO with U units", or "N handlers with U units from WHO on";
// END: the end line's words; in parentheses the sentence's other forms).
// census-report(1) gives the same table.
struct VerdictRule {
  Verdict::Kind kind;
  const char* name;
  const char* when;
  const char* sentence;
};
extern const VerdictRule VERDICT_RULES[];
extern const size_t VERDICT_RULE_COUNT;

// `standings`: for each handler of `before`, where it stands in the dump after.
Comparison compare_walks(const WalkFacts& before, const WalkFacts& after, const std::vector<Standing>& standings);
// The same, each handler before taken to stand after as its walk says:
// signed where the walk after counts it, else not held.
Comparison compare_walks(const WalkFacts& before, const WalkFacts& after);

// Where each handler counted in `before` stands in `memory`, the dump after.
// `wraps_at_1mib`: that dump answers at and past 1 MiB with the bytes 1 MiB
// lower.
template <typename Memory>
std::vector<Standing> standings_in(const Memory& memory, const WalkFacts& before, bool wraps_at_1mib) {
  const Arena arena = find_arena(memory);
  Owners<Memory> owners(memory, arena);
  std::vector<Standing> standings;
  standings.reserve(before.handlers.size());
  for (const HandlerFacts& handler : before.handlers) {
    Standing standing;
    // Past 1 MiB the same segment:offset reads another header when one dump
    // wraps there and the other does not.
    const bool elsewhere = census::linear_address(handler.address) >= HIGH_MEMORY && handler.wrapped != wraps_at_1mib;
    if (elsewhere || !detail::holds_signature(memory, handler.address)) {
      standings.push_back(standing);
      continue;
    }
    const Finding finding = finding_at(owners, Lister{}, handler.address);
    standing.finding = finding.kind;
    standing.lister = finding.lister;
    if (finding.kind != FindingKind::NONE) {
      standing.state = Standing::FREED;
    } else {
      standing.state = detail::signature_at(memory, handler.address, census::SIGNATURE_OFFSET) ? Standing::SIGNED
                                                                                                : Standing::UNSIGNED;
    }
    standings.push_back(standing);
  }
  return standings;
}

// "kept", "units", "added", "gone", "unknown".
const char* change_name(Change change);
// "hole", "a20", ... as VERDICT_RULES names them.
const char* verdict_kind_name(Verdict::Kind kind);
// Whether the verdict warns of a dangling handler (the unload bug), so that
// the views give the report's advice with it.
inline bool warns_of_unload(const Verdict& verdict) { return verdict.finding != FindingKind::NONE; }

}  // namespace census_report

#endif
