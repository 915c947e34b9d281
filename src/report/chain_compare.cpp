/*
 * Compares two walks in two passes: the first lines the handlers up into pairs, the second turns
 * the pairs and both walks' heads and ends into verdicts. The judging functions append to one
 * shared vector, and some return whether their line already accounts for the lost handlers, which
 * decides if a general line about unreached ones is still needed. The last part words the results
 * from the verdicts alone. Handler positions serve as vector indexes, so each walk must number its
 * handlers from 0 in order.
 */
#include "report/chain_compare.h"

#include <algorithm>
#include <map>
#include <set>

#include "report/address_text.h"

namespace census_report {

namespace {

// Two segment:offset pairs can name one byte: 1234:0005 and 1000:2345 are both linear 12345h, so
// headers are compared by linear address, not by their parts.
bool on_same_header(FarPtr a, FarPtr b) { return census::linear_address(a) == census::linear_address(b); }

// For each handler after, the position of its partner before, if any.
std::vector<std::optional<uint32_t>> partners(const WalkFacts& before, const WalkFacts& after) {
  // A header reached several times keeps all its positions. With positions 1 and 4 before and
  // three visits after, the first visit takes 1, the second takes 4, and the third stays without a
  // partner.
  std::map<uint32_t, std::vector<uint32_t>> occurrences;  // linear: positions before, in order
  for (const HandlerFacts& handler : before.handlers) occurrences[handler.linear].push_back(handler.position);
  std::map<uint32_t, size_t> taken;
  std::vector<std::optional<uint32_t>> partner(after.handlers.size());
  for (const HandlerFacts& handler : after.handlers) {
    const auto found = occurrences.find(handler.linear);
    if (found == occurrences.end()) continue;
    // A new entry starts at 0, and the reference lets the increment below use up a position, so no
    // handler before gets two partners.
    size_t& next = taken[handler.linear];
    if (next < found->second.size()) partner[handler.position] = found->second[next++];
  }
  return partner;
}

// A handler missing after is called gone only if the walk after met no hole; otherwise it might
// still be there.
HandlerPair only_before(const WalkFacts& before, const WalkFacts& after, uint32_t position) {
  const Change change = after.status_known() ? Change::GONE : Change::UNKNOWN;
  return HandlerPair{change, before.handlers[position], std::nullopt};
}

// Follows the walk after and slips in the unpaired handlers from before. Before A B C and after N
// A C give N added, A kept, B gone, C kept: C's partner is position 2, so the unpaired position 1
// is placed first.
std::vector<HandlerPair> pair_handlers(const WalkFacts& before, const WalkFacts& after) {
  const std::vector<std::optional<uint32_t>> partner = partners(before, after);
  std::vector<bool> paired(before.handlers.size(), false);
  for (const std::optional<uint32_t>& p : partner) {
    if (p) paired[*p] = true;
  }
  std::vector<HandlerPair> pairs;
  uint32_t placed = 0;  // the handlers before this position are placed
  for (const HandlerFacts& handler : after.handlers) {
    const std::optional<uint32_t> p = partner[handler.position];
    if (!p) {
      pairs.push_back(HandlerPair{before.status_known() ? Change::ADDED : Change::UNKNOWN, std::nullopt, handler});
      continue;
    }
    for (; placed < *p; ++placed) {
      if (!paired[placed]) pairs.push_back(only_before(before, after, placed));
    }
    // Keeps `placed` from moving back when the order changed. With A G B before and B A after, B
    // places G and sets 3; A's partner is 0, and dropping to 1 would list G a second time below.
    placed = std::max(placed, *p + 1);
    const HandlerFacts& old = before.handlers[*p];
    pairs.push_back(HandlerPair{old.units == handler.units ? Change::KEPT : Change::UNITS, old, handler});
  }
  for (; placed < before.handlers.size(); ++placed) {
    if (!paired[placed]) pairs.push_back(only_before(before, after, placed));
  }
  return pairs;
}

// Handlers and their units, summed without wrapping.
struct Count {
  uint32_t handlers = 0;
  uint32_t units = 0;
  void add(const HandlerFacts& handler) {
    ++handlers;
    units += handler.units;
  }
};

bool freed(const WalkFacts& after, const HandlerFacts& handler) { return in_free_memory(after, handler.linear); }

// The handlers gone whose memory is not freed: the ones a link lost.
std::vector<HandlerFacts> unreached(const std::vector<HandlerPair>& pairs, const WalkFacts& after) {
  std::vector<HandlerFacts> lost;
  for (const HandlerPair& pair : pairs) {
    // A GONE pair has `before` set, so the dereference holds. Freed handlers are left out because
    // judge_handlers gives each its own line.
    if (pair.change == Change::GONE && !freed(after, *pair.before)) lost.push_back(*pair.before);
  }
  return lost;
}

Count count_of(const std::vector<HandlerFacts>& handlers) {
  Count count;
  for (const HandlerFacts& handler : handlers) count.add(handler);
  return count;
}

Verdict about(Verdict::Kind kind, const HandlerFacts& handler) {
  Verdict verdict{kind};
  verdict.handler = handler.address;
  verdict.owner = handler.owner;
  return verdict;
}

void judge_holes(const WalkFacts& before, const WalkFacts& after, std::vector<Verdict>& verdicts) {
  for (const WalkFacts* walk : {&before, &after}) {
    if (walk->status_known()) continue;
    Verdict verdict{Verdict::HOLE};
    verdict.handler = walk->end.address;
    verdict.after_side = walk == &after;
    verdict.vector_entry = walk->end.vector_entry;
    verdicts.push_back(verdict);
  }
}

// The handlers added at the head: those after, up to the first paired one.
size_t added_at_head(const std::vector<HandlerPair>& pairs) {
  size_t count = 0;
  // ADDED pairs keep the order of the walk after, so the count is also the length of the new
  // leading part of after.handlers. GONE pairs have no `after` and are passed over; if the walks
  // share nothing, the whole walk after is counted.
  for (const HandlerPair& pair : pairs) {
    if (pair.change == Change::ADDED) {
      ++count;
    } else if (pair.after) {
      break;
    }
  }
  return count;
}

// Whole or cut, for the last handler added at the head.
bool judge_head(const WalkFacts& before, const WalkFacts& after, const std::vector<HandlerPair>& pairs,
                const Count& lost, std::vector<Verdict>& verdicts) {
  const size_t added = added_at_head(pairs);
  if (added == 0) return false;
  const HandlerFacts& last = after.handlers[added - 1];
  Verdict verdict = about(on_same_header(last.link, before.head) ? Verdict::WHOLE : Verdict::CUT, last);
  verdict.link = last.link;
  verdict.old_head = before.head;
  verdict.handlers = lost.handlers;
  verdict.units = lost.units;
  verdicts.push_back(verdict);
  // Only a cut accounts for lost handlers; a whole link does not explain a loss, so the caller
  // must go on looking for its reason.
  return verdict.kind == Verdict::CUT;
}

void judge_loop(const WalkFacts& before, const WalkFacts& after, std::vector<Verdict>& verdicts) {
  // The last handler counted is the one whose link closes the loop; back() needs a list that is
  // not empty.
  if (after.end.reason != EndRecord::LOOP || after.handlers.empty()) return;
  const HandlerFacts& closer = after.handlers.back();
  // The same closer leading back to the same header is a loop that was already there, so it is not
  // reported as a change.
  if (before.end.reason == EndRecord::LOOP && !before.handlers.empty() &&
      before.handlers.back().linear == closer.linear && on_same_header(before.end.address, after.end.address)) {
    return;
  }
  Verdict verdict = about(Verdict::LOOP, closer);
  verdict.link = after.end.address;
  verdict.index = after.end.index;
  verdicts.push_back(verdict);
}

// A header that ends the walk now and nearly carries the signature, or
// carried it before; returns whether it and the handlers it hides are all
// that was lost.
bool judge_end(const WalkFacts& before, const WalkFacts& after, const std::vector<HandlerFacts>& lost,
               std::vector<Verdict>& verdicts) {
  if (after.end.reason != EndRecord::SIGNATURE || after.end.null_link()) return false;
  const FarPtr end = after.end.address;
  // A walk that already stopped at this header before has not changed here.
  if (before.end.reason == EndRecord::SIGNATURE && on_same_header(before.end.address, end)) return false;
  Verdict verdict{Verdict::ENDS_WALK};
  verdict.handler = end;
  verdict.owner = after.end_owner;
  verdict.near_miss = after.near_miss();
  for (const HandlerFacts& handler : before.handlers) {
    if (handler.linear != census::linear_address(end)) continue;
    verdict.counted_before = true;
    verdict.owner = handler.owner;
  }
  if (!verdict.near_miss && !verdict.counted_before) return false;
  std::set<uint32_t> beyond;
  for (const HandlerFacts& handler : after.beyond) beyond.insert(handler.linear);
  Count hidden;
  // Only handlers that are both lost and found beyond the end count as hidden by it; matching on
  // linear addresses finds them even when they are reached through another segment.
  for (const HandlerFacts& handler : lost) {
    if (beyond.count(handler.linear) != 0) hidden.add(handler);
  }
  verdict.handlers = hidden.handlers;
  verdict.units = hidden.units;
  verdicts.push_back(verdict);
  // The ending header is itself among the lost when it was counted before. Take A B C D before,
  // with the walk now ending at B, C and D beyond it and none freed: 2 hidden plus 1 equals 3
  // lost, so this line explains them all.
  return hidden.handlers + (verdict.counted_before ? 1 : 0) == lost.size();
}

// Freed, dangling and units: one line for each handler they concern, named
// as it was before.
void judge_handlers(const std::vector<HandlerPair>& pairs, const WalkFacts& after, std::vector<Verdict>& verdicts) {
  // Each pair gets at most one line, and the order of the tests decides which: a handler whose
  // memory became free is reported as dangling alone, even if its unit count changed too. Memory
  // that was already free before is no change, so such a pair can still reach the units test.
  for (const HandlerPair& pair : pairs) {
    if (pair.change == Change::GONE && freed(after, *pair.before)) {
      Verdict verdict = about(Verdict::FREED, *pair.before);
      verdict.units = pair.before->units;
      verdicts.push_back(verdict);
    } else if (pair.before && pair.after && pair.after->block_free && !pair.before->block_free) {
      verdicts.push_back(about(Verdict::DANGLING, *pair.before));
    } else if (pair.change == Change::UNITS) {
      Verdict verdict = about(Verdict::UNITS, *pair.before);
      verdict.units = pair.after->units;
      verdict.old_units = pair.before->units;
      verdicts.push_back(verdict);
    }
  }
}

bool same_end(const EndRecord& a, const EndRecord& b) {
  return a.reason == b.reason && on_same_header(a.address, b.address) && a.index == b.index;
}

void judge_unchanged(const WalkFacts& before, const WalkFacts& after, const std::vector<HandlerPair>& pairs,
                     std::vector<Verdict>& verdicts) {
  // This has to run after the other judges, since a verdict of any kind rules out an unchanged
  // chain.
  if (!verdicts.empty() || !same_end(before.end, after.end) || !on_same_header(before.head, after.head)) return;
  Count count;
  for (const HandlerPair& pair : pairs) {
    // A change without a line of its own can leave the list empty: a handler added between two
    // kept ones may yield no verdict at all.
    if (pair.change != Change::KEPT) return;
    count.add(*pair.after);
  }
  Verdict verdict{Verdict::UNCHANGED};
  verdict.handlers = count.handlers;
  verdict.units = count.units;
  verdicts.push_back(verdict);
}

std::vector<Verdict> judge(const WalkFacts& before, const WalkFacts& after, const std::vector<HandlerPair>& pairs) {
  std::vector<Verdict> verdicts;
  judge_holes(before, after, verdicts);
  // A hole makes one-sided pairs UNKNOWN, so losses and additions cannot be judged, and the hole
  // lines stand alone.
  if (!verdicts.empty()) return verdicts;
  const std::vector<HandlerFacts> lost = unreached(pairs, after);
  const Count lost_count = count_of(lost);
  bool explained = judge_head(before, after, pairs, lost_count, verdicts);
  judge_loop(before, after, verdicts);
  // judge_end stands on the left because || skips its right side once the left is true: the other
  // way round, a cut would suppress the ends_walk verdict.
  explained = judge_end(before, after, lost, verdicts) || explained;
  judge_handlers(pairs, after, verdicts);
  // Catches losses that neither the head nor the end explains, such as A B C before and A C after,
  // where B is no longer linked but its memory is not free.
  if (!lost.empty() && !explained) {
    Verdict verdict{Verdict::UNREACHED};
    verdict.handlers = lost_count.handlers;
    verdict.units = lost_count.units;
    verdicts.push_back(verdict);
  }
  judge_unchanged(before, after, pairs, verdicts);
  return verdicts;
}

// --- The verdict's words ---------------------------------------------------

std::string address_of(FarPtr at) { return address_text(at).text; }

// "NEWDRV", or "the handler at SSSS:OOOO" when no program is named.
std::string who(const Verdict& verdict) {
  return names_a_program(verdict.owner) ? verdict.owner.name.text : "the handler at " + address_of(verdict.handler);
}
// "OLDDRV at SSSS:OOOO", or "the handler at SSSS:OOOO".
std::string who_at(const Verdict& verdict) {
  return names_a_program(verdict.owner) ? std::string(verdict.owner.name.text) + " at " + address_of(verdict.handler)
                                        : "the handler at " + address_of(verdict.handler);
}

std::string units_text(uint32_t units) { return std::to_string(units) + (units == 1 ? " unit" : " units"); }

// "2 handlers with 300 units", "1 handler with 7 units".
std::string count_text(const Verdict& verdict) {
  return std::to_string(verdict.handlers) + (verdict.handlers == 1 ? " handler with " : " handlers with ") +
         units_text(verdict.units);
}
const char* are(const Verdict& verdict) { return verdict.handlers == 1 ? " is" : " are"; }

std::string ends_walk_text(const Verdict& verdict) {
  std::string text = names_a_program(verdict.owner)
                         ? std::string("the header of ") + verdict.owner.name.text + " at " + address_of(verdict.handler)
                         : "the header at " + address_of(verdict.handler);
  text += verdict.counted_before ? " no longer carries the signature" : " nearly carries the signature";
  text += ": the walk ends there";
  if (verdict.handlers != 0) text += ", and " + count_text(verdict) + " beyond it" + are(verdict) + " no longer counted";
  return text;
}

}  // namespace

Comparison compare_walks(const WalkFacts& before, const WalkFacts& after) {
  Comparison comparison;
  comparison.pairs = pair_handlers(before, after);
  comparison.verdicts = judge(before, after, comparison.pairs);
  return comparison;
}

const char* change_name(Change change) {
  switch (change) {
    case Change::KEPT: return "kept";
    case Change::UNITS: return "units";
    case Change::ADDED: return "added";
    case Change::GONE: return "gone";
    case Change::UNKNOWN: return "unknown";
  }
  // Reached only by a value that is no enumerator; without a default label, compilers can warn
  // when a new Change is not named above.
  return "";
}

const char* verdict_kind_name(Verdict::Kind kind) {
  switch (kind) {
    case Verdict::WHOLE: return "whole";
    case Verdict::CUT: return "cut";
    case Verdict::ENDS_WALK: return "ends_walk";
    case Verdict::LOOP: return "loop";
    case Verdict::FREED: return "freed";
    case Verdict::DANGLING: return "dangling";
    case Verdict::UNITS: return "units";
    case Verdict::UNREACHED: return "unreached";
    case Verdict::HOLE: return "hole";
    case Verdict::UNCHANGED: return "unchanged";
  }
  return "";
}

std::string verdict_text(const Verdict& verdict) {
  switch (verdict.kind) {
    case Verdict::WHOLE:
      // Whole is decided on linear addresses, so the link may be written differently from the old
      // head, such as 1000:2345 against 1234:0005; the old head is then named as well.
      return "the chain is whole: " + who(verdict) + " links to " + address_of(verdict.link) +
             (verdict.link == verdict.old_head ? "" : ", the header at " + address_of(verdict.old_head)) +
             ", which held the vector before";
    case Verdict::CUT:
      return who(verdict) + " links to " + address_of(verdict.link) + ", not to " + address_of(verdict.old_head) +
             ", which held the vector before: " +
             (verdict.handlers == 0 ? std::string("every handler counted before is still reached")
                                    : count_text(verdict) + are(verdict) + " no longer reached");
    case Verdict::ENDS_WALK:
      return ends_walk_text(verdict);
    case Verdict::LOOP:
      return who(verdict) + " closes a loop: it links back to handler " + std::to_string(verdict.index) + " at " +
             address_of(verdict.link);
    case Verdict::FREED:
      return who_at(verdict) + " is gone with its " + units_text(verdict.units) + ": its memory is free now";
    case Verdict::DANGLING:
      return who_at(verdict) + " is still counted, but its memory is free now";
    case Verdict::UNITS:
      return who_at(verdict) + " counts " + units_text(verdict.units) + " now, " + std::to_string(verdict.old_units) +
             " before";
    case Verdict::UNREACHED:
      return count_text(verdict) + " counted before" + are(verdict) + " no longer reached";
    case Verdict::HOLE:
      return std::string("the dump ") + (verdict.after_side ? "after" : "before") + " does not hold the " +
             (verdict.vector_entry ? "vector entry" : "header") + " at " + address_of(verdict.handler) +
             ": what lies beyond it cannot be compared";
    case Verdict::UNCHANGED:
      return verdict.handlers == 0 ? std::string("the chain is unchanged: no handler is counted")
                                   : "the chain is unchanged: the same " + count_text(verdict);
  }
  return "";
}

}  // namespace census_report
