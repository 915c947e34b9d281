/*
 * Tells what changed between two walks of one driver chain. compare_walks pairs the handlers of
 * both walks by linear address, then hands the pairs to a Judge, which cuts them into gaps at the
 * handlers found in both walks and turns what was added or gone in each gap into verdicts. Rules
 * that look across gaps, for holes and A20, run first; the end and the chain as a whole come last,
 * because they speak only of what the earlier rules left unsaid. Throughout, a handler's position
 * serves as its index into its walk's handlers and into the standings, so these must agree.
 */
#include "report/chain_compare.h"

#include <string.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "report/address_text.h"
#include "report/compare_sentences.h"

namespace census_report {

// The wording of the rules, not their logic: the conditions are coded in Judge, and in this file
// only verdict_kind_name reads the table. A rule that changes must change in both places.
const VerdictRule VERDICT_RULES[] = {
    {Verdict::HOLE, "hole", "a walk ran into a hole of its dump; for the handlers only on the other side",
     "the dump after does not hold the header at A: what lies beyond it cannot be compared"},
    {Verdict::A20, "a20", "a handler added and one gone at one segment:offset past 1 MiB, read at two addresses",
     "the handler at FFFF:0100 is read at 0000F0 in the dump after (wrapped at 1 MiB: A20 off) and at 1000F0 in "
     "the dump before (the HMA): they are two headers"},
    {Verdict::RELOADED, "reloaded", "a handler added and one gone between the same two, of one program, the old "
                                    "one's memory free",
     "NEWDRV is loaded again, at A now, at A before: its old memory is free, and it links to A, as before"},
    {Verdict::MENDED, "mended", "handlers added where the walk ended before: a signature now carried, a loop or a "
                                "null link mended",
     "WHO carries the signature now, where the walk ended before: N handlers with U units are counted from it on "
     "(the loop is mended: WHO links to A now, not back to handler I at A: ...)"},
    {Verdict::HIDDEN, "hidden", "handlers still in memory behind a new end (a near miss, a signature lost, a loop, "
                                "a null link), the header that ends the walk now among them",
     "the walk now ends at the header of WHO, which nearly carries the signature (a near miss): HANDLERS counted "
     "before are no longer counted (and lies in free memory: ...; the program that hooked the vector ended without "
     "unhooking it)"},
    {Verdict::CUT, "cut", "handlers still in memory and signed, passed over by a link that leads elsewhere",
     "HANDLERS is added at the head, but it links to A, not to A, which held the vector before: HANDLERS, still "
     "in memory, are no longer reached (WHO links to A now, not to A: ...)"},
    {Verdict::UNHOOKED, "unhooked", "handlers still in memory, passed over by a link that now leads where they led",
     "HANDLERS is unhooked but stays in memory: WHO links to A now, where WHO linked (the vector holds A now, ...)"},
    {Verdict::FREED, "freed", "handlers gone whose memory is free now, or the lister's",
     "WHO is gone with its U units: its memory is free now (, and WHO links to A now, where WHO linked)"},
    {Verdict::ERASED, "erased", "handlers gone whose headers, held and not free, no longer carry the signature",
     "HANDLERS is gone: its header no longer carries the signature"},
    {Verdict::UNKNOWN, "unknown", "handlers gone whose headers the dump after does not hold",
     "HANDLERS counted before cannot be told: the dump after does not hold its header"},
    {Verdict::DANGLING, "dangling", "a handler counted after whose header lies in free memory or the lister's, and "
                                    "did not before",
     "the handler at A is counted, but lies in free memory: the program that hooked the vector ended without "
     "unhooking it (WHO is still counted, but its header lies in free memory now: ...)"},
    {Verdict::ADDED, "added", "handlers added at the head, after a handler or at the end, passing none over",
     "HANDLERS is added at the head: it links to A, which held the vector before (after WHO: ..., which NAME "
     "linked to before; at the end, after WHO: ..., where the walk ended before)"},
    {Verdict::UNITS, "units", "a handler in both walks whose unit count changed", "WHO counts U units now, U before"},
    {Verdict::END, "end", "the walk ends elsewhere, and no verdict above says so",
     "the end changed: now END; before, END"},
    {Verdict::WHOLE, "whole", "nothing else is said: the same handlers, some reached at another segment:offset",
     "the chain is whole: the same N handlers with U units, reached at other addresses"},
    {Verdict::UNCHANGED, "unchanged", "nothing else is said: the same handlers at the same addresses, the same end",
     "the chain is unchanged: the same N handlers with U units"},
};
// The header declares the array without a bound, so code that includes it cannot take its size and
// needs this count.
const size_t VERDICT_RULE_COUNT = sizeof VERDICT_RULES / sizeof VERDICT_RULES[0];

namespace {

using HandlerList = std::vector<const HandlerFacts*>;

// Compares places, not spellings: 1000:0010 and 1001:0000 both give linear 10010h and so are one
// header.
bool on_same_header(FarPtr a, FarPtr b) { return census::linear_address(a) == census::linear_address(b); }

// For each handler after, the position of its partner before, if any.
std::vector<std::optional<uint32_t>> partners(const WalkFacts& before, const WalkFacts& after) {
  // A walk may reach one header more than once, hence a list for each address.
  std::map<uint32_t, std::vector<uint32_t>> occurrences;  // linear: positions before, in order
  for (const HandlerFacts& handler : before.handlers) occurrences[handler.linear].push_back(handler.position);
  std::map<uint32_t, size_t> taken;
  std::vector<std::optional<uint32_t>> partner(after.handlers.size());
  for (const HandlerFacts& handler : after.handlers) {
    const auto found = occurrences.find(handler.linear);
    if (found == occurrences.end()) continue;
    // How many of this header's occurrences before are used up. With positions 1 and 4 before and
    // three occurrences after, the first two get 1 and 4 and the third stays without a partner.
    size_t& next = taken[handler.linear];
    if (next < found->second.size()) partner[handler.position] = found->second[next++];
  }
  return partner;
}

// The pair for a handler without a partner after. It counts as gone only when the walk after has
// no hole and the dump after holds the header; otherwise its absence proves nothing.
HandlerPair only_before(const WalkFacts& before, const WalkFacts& after, const std::vector<Standing>& standings,
                        uint32_t position) {
  const bool told = after.status_known() && standings[position].state != Standing::NOT_HELD;
  return HandlerPair{told ? Change::GONE : Change::UNKNOWN, before.handlers[position], std::nullopt};
}

// Merges the two walks into one list in the order after. Before A B C and after A C D, with equal
// unit counts, give A kept, B gone, C kept, D added: B is placed when C, at position 2 before, is
// reached.
std::vector<HandlerPair> pair_handlers(const WalkFacts& before, const WalkFacts& after,
                                       const std::vector<Standing>& standings) {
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
      // When the walk before ran into a hole, the handler may have stood behind it, so it cannot
      // be called added.
      pairs.push_back(HandlerPair{before.status_known() ? Change::ADDED : Change::UNKNOWN, std::nullopt, handler});
      continue;
    }
    for (; placed < *p; ++placed) {
      // A paired handler skipped here has changed its order and gets its pair at its own turn in
      // the walk after.
      if (!paired[placed]) pairs.push_back(only_before(before, after, standings, placed));
    }
    // Must not move back when handlers changed order. Before A X B and after B A: B places X and
    // sets placed to 3; were A to set it back to 1, the loop at the end would place X again.
    placed = std::max(placed, *p + 1);
    const HandlerFacts& old = before.handlers[*p];
    pairs.push_back(HandlerPair{old.units == handler.units ? Change::KEPT : Change::UNITS, old, handler});
  }
  for (; placed < before.handlers.size(); ++placed) {
    if (!paired[placed]) pairs.push_back(only_before(before, after, standings, placed));
  }
  return pairs;
}

// A loop that links back to the same header is the same end, whatever its
// position now.
bool same_end(const EndRecord& a, const EndRecord& b) { return a.reason == b.reason && a.linear == b.linear; }

// A run of pairs between two pairs in both walks (or the vector, or the end).
struct Gap {
  // These, like the handlers in the lists below, point into the pairs and own nothing.
  const HandlerPair* prev = nullptr;  // null: the vector leads into it
  const HandlerPair* next = nullptr;  // null: the walk's end follows it
  HandlerList added;                  // in the order after
  HandlerList gone;                   // as placed: in the order before
};

// Good for one use, since judge moves the verdicts out. It keeps references to the walks,
// standings and pairs, which must outlive it and stay unchanged while it works.
class Judge {
 public:
  Judge(const WalkFacts& before, const WalkFacts& after, const std::vector<Standing>& standings,
        const std::vector<HandlerPair>& pairs)
      : before_(before),
        after_(after),
        standings_(standings),
        pairs_(pairs),
        taken_after_(after.handlers.size(), false),
        taken_before_(before.handlers.size(), false) {}

  // The order matters: judge_a20 marks the handlers it explains and gaps leaves those out,
  // judge_gap sets end_said_, which silences judge_end, and judge_whole speaks only if no rule
  // before it did.
  std::vector<Verdict> judge() {
    judge_holes();
    judge_a20();
    for (Gap& gap : gaps()) judge_gap(gap);
    judge_pairs();
    judge_end();
    judge_whole();
    return std::move(verdicts_);
  }

 private:
  // The reference holds only until the next call, which may move the vector's elements, so each
  // verdict is filled in before another is begun.
  Verdict& say(Verdict::Kind kind) {
    verdicts_.emplace_back();
    verdicts_.back().kind = kind;
    return verdicts_.back();
  }
  // Counts the handlers into the verdict, the first of each side named.
  static void cover(Verdict& verdict, const HandlerList& handlers, bool after_side) {
    // An empty list changes nothing, so callers pass one unchecked. The handlers must come in walk
    // order for the one named to be the first reached.
    for (const HandlerFacts* handler : handlers) {
      if (after_side) {
        verdict.added.push_back(handler->position);
        verdict.added_units += handler->units;
        if (!verdict.first_added) verdict.first_added = *handler;
      } else {
        verdict.gone.push_back(handler->position);
        verdict.gone_units += handler->units;
        if (!verdict.first_gone) verdict.first_gone = *handler;
      }
    }
  }

  // Says one verdict for each walk with a hole, the walk before first. A hole hides what the other
  // side's handlers would be matched with, so a hole before explains the unknown handlers after,
  // and the reverse.
  void judge_holes() {
    HandlerList unknown_before, unknown_after;
    for (const HandlerPair& pair : pairs_) {
      if (pair.change != Change::UNKNOWN) continue;
      if (pair.after) {
        unknown_after.push_back(&*pair.after);
      } else if (!after_.status_known()) {
        // If the walk after has no hole, an unknown handler before is left to judge_gap: only its
        // own header is not held.
        unknown_before.push_back(&*pair.before);
      }
    }
    for (const WalkFacts* walk : {&before_, &after_}) {
      if (walk->status_known()) continue;
      Verdict& verdict = say(Verdict::HOLE);
      verdict.after_side = walk == &after_;
      verdict.end = walk->end;
      cover(verdict, verdict.after_side ? unknown_before : HandlerList{}, false);
      if (!verdict.after_side) cover(verdict, unknown_after, true);
    }
  }

  // A header added and one gone at one segment:offset, read at two linear
  // addresses: one dump wraps at 1 MiB, the other holds the HMA.
  void judge_a20() {
    // The key joins both words, FFFF:0100 giving FFFF0100h. Linear addresses cannot serve here,
    // since they are what differs.
    std::map<uint32_t, const HandlerFacts*> gone_at;  // by segment:offset
    for (const HandlerPair& pair : pairs_) {
      // Unknown handlers count too when the walk after has no hole: standings_in leaves a header
      // past 1 MiB as not held when the dumps differ in wrapping, which makes its pair unknown
      // instead of gone.
      if (pair.change == Change::GONE || (pair.change == Change::UNKNOWN && !pair.after && after_.status_known())) {
        const FarPtr at = pair.before->address;
        gone_at.emplace(static_cast<uint32_t>(at.segment) << 16 | at.offset, &*pair.before);
      }
    }
    for (const HandlerPair& pair : pairs_) {
      if (pair.change != Change::ADDED) continue;
      const FarPtr at = pair.after->address;
      const auto found = gone_at.find(static_cast<uint32_t>(at.segment) << 16 | at.offset);
      if (found == gone_at.end() || found->second->linear == pair.after->linear) continue;
      Verdict& verdict = say(Verdict::A20);
      cover(verdict, {&*pair.after}, true);
      cover(verdict, {found->second}, false);
      verdict.handler = *pair.after;
      // Keeps both handlers out of the gaps, so that no second verdict counts them.
      taken_after_[pair.after->position] = true;
      taken_before_[found->second->position] = true;
      // A gone handler explains one added handler at most.
      gone_at.erase(found);
    }
  }

  // Each pair found in both walks closes one gap and opens the next, so n such pairs give n + 1
  // gaps, some perhaps empty. The first has no prev and the last no next.
  std::vector<Gap> gaps() const {
    std::vector<Gap> gaps(1);
    for (const HandlerPair& pair : pairs_) {
      if (pair.before && pair.after) {
        gaps.back().next = &pair;
        gaps.emplace_back();
        gaps.back().prev = &pair;
      } else if (pair.change == Change::ADDED && !taken_after_[pair.after->position]) {
        gaps.back().added.push_back(&*pair.after);
      } else if (!pair.after && after_.status_known() && !taken_before_[pair.before->position]) {
        // With a hole in the walk after, judge_holes has already covered these handlers.
        gaps.back().gone.push_back(&*pair.before);
      }
    }
    return gaps;
  }

  // What the link into the gap (the vector's, or prev's) leads to now and led to before.
  FarPtr link_now(const Gap& gap) const { return gap.prev ? gap.prev->after->link : after_.head; }
  FarPtr link_before(const Gap& gap) const { return gap.prev ? gap.prev->before->link : before_.head; }
  // A gap with neither prev nor next, as when an empty chain gains handlers, counts as at the
  // head.
  Verdict::Place place(const Gap& gap) const {
    return !gap.prev ? Verdict::AT_HEAD : gap.next ? Verdict::IN_MIDDLE : Verdict::AT_END;
  }
  // Names the link at stake: with added handlers the link of the last of them, which leads on to
  // the rest of the chain, else the link into the gap. A caller passes an empty list to get the
  // latter even when handlers were added.
  void link_facts(Verdict& verdict, const Gap& gap, const HandlerList& added) const {
    verdict.place = place(gap);
    if (gap.prev) verdict.prev = *gap.prev->after;
    verdict.was = link_before(gap);
    if (!added.empty()) {
      verdict.last = *added.back();
      verdict.link = added.back()->link;
    } else {
      verdict.link = link_now(gap);
      if (!gap.gone.empty()) verdict.last = *gap.gone.back();
    }
  }

  // Whether the added handlers are reached because the walk now gets past its old end. That can
  // hold only in the last gap.
  bool mends_the_end(const Gap& gap, const HandlerList& added) const {
    if (gap.next || added.empty()) return false;
    const EndRecord& old_end = before_.end;
    // The old end was a header without the signature: it is mended only if the first added handler
    // is that very header.
    if (old_end.reason == EndRecord::SIGNATURE && !old_end.null_link()) {
      return added.front()->linear == old_end.linear;
    }
    // For other ends the link that ended the walk was the last handler's: of three handlers
    // before, prev must be the one at position 2, as 2 + 1 == 3. With no handlers before, the
    // vector itself led to the end.
    const bool from_last = gap.prev ? gap.prev->before->position + 1 == before_.handlers.size() : before_.handlers.empty();
    return old_end.reason != EndRecord::NOT_IN_DUMP && from_last && gap.gone.empty();
  }

  // Sorts the gap's handlers into lists and lets the rules take them in turn. A rule empties the
  // lists that a later rule would otherwise tell again, so moving a rule changes which verdict a
  // handler gets.
  void judge_gap(const Gap& gap) {
    HandlerList added, dangling, resident, freed, erased, unknown, ending;
    const bool new_end = !gap.next && !same_end(before_.end, after_.end) && after_.status_known();
    const bool ends_here = after_.end.reason == EndRecord::SIGNATURE && !after_.end.null_link();
    // An added handler in free memory or the lister's gets a verdict of its own and takes no part
    // in the later rules.
    for (const HandlerFacts* handler : gap.added) {
      (handler->finding != FindingKind::NONE ? dangling : added).push_back(handler);
    }
    for (const HandlerFacts* handler : gap.gone) {
      const Standing& standing = standings_[handler->position];
      // Tested before the standing: the header that ends the walk now may be unsigned or lie in
      // free memory, and would otherwise be told as erased or freed, with no word of the end it
      // makes.
      if (!gap.next && ends_here && handler->linear == after_.end.linear) {
        ending.push_back(handler);
      } else if (standing.state == Standing::NOT_HELD) {
        unknown.push_back(handler);
      } else if (standing.state == Standing::FREED) {
        freed.push_back(handler);
      } else if (standing.state == Standing::SIGNED) {
        resident.push_back(handler);
      } else {
        erased.push_back(handler);
      }
    }
    for (const HandlerFacts* handler : dangling) {
      Verdict& verdict = say(Verdict::DANGLING);
      cover(verdict, {handler}, true);
      verdict.handler = *handler;
      verdict.finding = handler->finding;
      verdict.lister = handler->lister;
    }
    // Comes before the freed and added rules, so that a program loaded again is not told twice,
    // once by each.
    judge_reloads(added, freed, resident);
    if (mends_the_end(gap, added)) {
      Verdict& verdict = say(Verdict::MENDED);
      link_facts(verdict, gap, {});
      cover(verdict, added, true);
      verdict.link = added.front()->address;
      verdict.end = after_.end;
      verdict.end_owner = after_.end_owner;
      verdict.old_end = before_.end;
      verdict.old_end_owner = before_.end_owner;
      // This verdict tells both ends, so judge_end must stay silent; clearing added keeps its
      // handlers from being told again.
      end_said_ = true;
      added.clear();
    }
    if (new_end && (!resident.empty() || !ending.empty())) {
      // The new end hides them: the header that ends the walk now, and
      // those behind it.
      HandlerList lost = ending;
      lost.insert(lost.end(), resident.begin(), resident.end());
      // The ending header was put first whatever its place; sorting by position makes first_gone
      // the one the walk before reached first.
      std::sort(lost.begin(), lost.end(),
                [](const HandlerFacts* a, const HandlerFacts* b) { return a->position < b->position; });
      Verdict& verdict = say(Verdict::HIDDEN);
      link_facts(verdict, gap, added);
      cover(verdict, added, true);
      cover(verdict, lost, false);
      verdict.end = after_.end;
      verdict.end_owner = after_.end_owner;
      verdict.end_counted_before = !ending.empty();
      // An owner known from when the header was still counted is preferred, provided it names a
      // program or device.
      if (!ending.empty() && names_program(ending.front()->owner)) verdict.end_owner = ending.front()->owner;
      verdict.finding = after_.end.finding.kind;
      verdict.lister = after_.end.finding.lister;
      if (!after_.handlers.empty()) verdict.last = after_.handlers.back();
      end_said_ = true;
      added.clear();
      resident.clear();
      ending.clear();
    }
    if (!resident.empty()) {
      // Say the vector led to X and X to Y. If the vector leads to Y now, X is unhooked; if it
      // leads elsewhere, or through added handlers, X is cut off. The last gone handler of the
      // whole gap decides, even when it is not itself among the resident ones.
      const bool where_they_led = added.empty() && on_same_header(link_now(gap), gap.gone.back()->link);
      Verdict& verdict = say(where_they_led ? Verdict::UNHOOKED : Verdict::CUT);
      link_facts(verdict, gap, added);
      if (where_they_led) verdict.last = *gap.gone.back();
      cover(verdict, added, true);
      cover(verdict, resident, false);
      added.clear();
    }
    if (!freed.empty()) {
      Verdict& verdict = say(Verdict::FREED);
      cover(verdict, freed, false);
      // The verdict has room for one finding, so the first freed handler's stands for the group.
      const Standing& standing = standings_[freed.front()->position];
      verdict.finding = standing.finding;
      verdict.lister = standing.lister;
      // The link into the gap named only for a removal that took the gap's
      // handlers whole.
      if (gap.added.empty() && freed.size() == gap.gone.size() && on_same_header(link_now(gap), gap.gone.back()->link)) {
        link_facts(verdict, gap, {});
        verdict.last = *gap.gone.back();
        verdict.link_said = true;
      }
    }
    if (!erased.empty()) cover(say(Verdict::ERASED), erased, false);
    if (!unknown.empty()) {
      Verdict& verdict = say(Verdict::UNKNOWN);
      cover(verdict, unknown, false);
    }
    if (!ending.empty()) {  // the header the walk ends at now, no handler lost behind it
      Verdict& verdict = say(Verdict::HIDDEN);
      cover(verdict, ending, false);
      verdict.end = after_.end;
      verdict.end_owner = names_program(ending.front()->owner) ? ending.front()->owner : after_.end_owner;
      verdict.end_counted_before = true;
      verdict.finding = after_.end.finding.kind;
      verdict.lister = after_.end.finding.lister;
      if (!after_.handlers.empty()) verdict.last = after_.handlers.back();
      end_said_ = true;
    }
    // Only added handlers that no rule above took are left. The gap may still have gone handlers,
    // freed ones for example, and replaced names the last of them.
    if (!added.empty()) {
      Verdict& verdict = say(Verdict::ADDED);
      link_facts(verdict, gap, added);
      cover(verdict, added, true);
      if (!gap.gone.empty()) verdict.replaced = *gap.gone.back();
      verdict.link = added.back()->link;
    }
  }

  // Guards the name comparison in judge_reloads: handlers with another kind of owner are not taken
  // for one program, even if their names are equal.
  static bool names_program(const Owner& owner) {
    return owner.kind == OwnerKind::PROGRAM || owner.kind == OwnerKind::DEVICE;
  }

  // Added handlers of a program whose handlers in the same gap are gone
  // with their memory freed: the program loaded again elsewhere, one
  // verdict for all of its handlers on both sides.
  void judge_reloads(HandlerList& added, HandlerList& freed, const HandlerList& resident) {
    // With a handler of the gap still signed in memory, the added ones may be what cut it off, so
    // they are left for the later rules.
    if (!resident.empty()) return;
    // Each round settles one program and takes at least one handler from each list, so the loop
    // ends. With P, P, Q added and P freed, the first round joins both new P with the old one, and
    // the second finds no match for Q.
    while (true) {
      const auto program_of = [](const HandlerFacts* one) {
        return [one](const HandlerFacts* other) {
          return other->owner.kind == one->owner.kind && strcmp(other->owner.name, one->owner.name) == 0;
        };
      };
      const auto now = std::find_if(added.begin(), added.end(), [&](const HandlerFacts* handler) {
        return names_program(handler->owner) && std::any_of(freed.begin(), freed.end(), program_of(handler));
      });
      if (now == added.end()) return;
      // Holds the handler's pointer by value, not the iterator, so it stays usable while added is
      // reordered and erased from.
      const auto same = program_of(*now);
      HandlerList new_ones, old_ones;
      std::copy_if(added.begin(), added.end(), std::back_inserter(new_ones), same);
      std::copy_if(freed.begin(), freed.end(), std::back_inserter(old_ones), same);
      Verdict& verdict = say(Verdict::RELOADED);
      cover(verdict, new_ones, true);
      cover(verdict, old_ones, false);
      verdict.link = new_ones.back()->link;
      verdict.was = old_ones.back()->link;
      verdict.lister = standings_[old_ones.front()->position].lister;
      added.erase(std::remove_if(added.begin(), added.end(), same), added.end());
      freed.erase(std::remove_if(freed.begin(), freed.end(), same), freed.end());
    }
  }

  // Looks at the handlers found in both walks, which the gaps only have as their borders. One
  // handler can get both verdicts.
  void judge_pairs() {
    for (const HandlerPair& pair : pairs_) {
      if (!pair.before || !pair.after) continue;
      // A handler that already lay in free memory or the lister's before is no change and is not
      // told.
      if (pair.after->finding != FindingKind::NONE && pair.before->finding == FindingKind::NONE) {
        Verdict& verdict = say(Verdict::DANGLING);
        verdict.handler = *pair.after;
        verdict.prev = *pair.before;  // counted before too
        verdict.finding = pair.after->finding;
        verdict.lister = pair.after->lister;
      }
      if (pair.change == Change::UNITS) {
        Verdict& verdict = say(Verdict::UNITS);
        verdict.handler = *pair.before;
        verdict.units = pair.after->units;
        verdict.old_units = pair.before->units;
      }
    }
  }

  void judge_end() {
    // With a hole on either side the ends cannot be compared, and the hole verdicts tell of it
    // already.
    if (end_said_ || !before_.status_known() || !after_.status_known() || same_end(before_.end, after_.end)) return;
    Verdict& verdict = say(Verdict::END);
    verdict.end = after_.end;
    verdict.end_owner = after_.end_owner;
    verdict.old_end = before_.end;
    verdict.old_end_owner = before_.end_owner;
    if (!after_.handlers.empty()) verdict.last = after_.handlers.back();
    if (!before_.handlers.empty()) verdict.prev = before_.handlers.back();
  }

  void judge_whole() {
    if (!verdicts_.empty()) return;
    // Pairs match by linear address, so the segment:offset forms are compared separately, those of
    // the vector and the end included.
    bool same_forms = before_.head == after_.head && before_.end.address == after_.end.address;
    Verdict verdict;
    verdict.kind = Verdict::UNCHANGED;
    for (const HandlerPair& pair : pairs_) {
      // Each added, gone or unknown pair yields a verdict, so with none said every pair here has
      // both sides.
      same_forms = same_forms && pair.before->address == pair.after->address;
      ++verdict.handlers;
      verdict.units += pair.after->units;
    }
    if (!same_forms) verdict.kind = Verdict::WHOLE;
    verdicts_.push_back(verdict);
  }

  const WalkFacts& before_;
  const WalkFacts& after_;
  const std::vector<Standing>& standings_;
  const std::vector<HandlerPair>& pairs_;
  std::vector<Verdict> verdicts_;
  std::vector<bool> taken_after_, taken_before_;  // by position: explained by the A20 rule
  // Set once a mended or hidden verdict has told the new end.
  bool end_said_ = false;
};

}  // namespace

// The standings must hold one entry for each handler before, in walk order, as they are indexed by
// position without a check.
Comparison compare_walks(const WalkFacts& before, const WalkFacts& after, const std::vector<Standing>& standings) {
  Comparison comparison;
  // Stored in the result first, because the Judge refers to this very vector.
  comparison.pairs = pair_handlers(before, after, standings);
  comparison.verdicts = Judge(before, after, standings, comparison.pairs).judge();
  return comparison;
}

// A handler the walk after does not count keeps the default NOT_HELD, so its pair comes out
// unknown, not gone. Only a header reached more often before than after can give a gone pair here,
// its spare occurrence being marked signed.
Comparison compare_walks(const WalkFacts& before, const WalkFacts& after) {
  std::set<uint32_t> counted_after;
  for (const HandlerFacts& handler : after.handlers) counted_after.insert(handler.linear);
  std::vector<Standing> standings(before.handlers.size());
  for (const HandlerFacts& handler : before.handlers) {
    if (counted_after.count(handler.linear) != 0) standings[handler.position].state = Standing::SIGNED;
  }
  return compare_walks(before, after, standings);
}

const char* change_name(Change change) {
  // Without a default case a compiler can warn when a new Change has no name here; the return at
  // the end serves values outside the enumeration.
  switch (change) {
    case Change::KEPT: return "kept";
    case Change::UNITS: return "units";
    case Change::ADDED: return "added";
    case Change::GONE: return "gone";
    case Change::UNKNOWN: return "unknown";
  }
  return "";
}

// Searches by kind, so the rows need not follow the order of the enumeration. A kind without a row
// gives an empty string, not null.
const char* verdict_kind_name(Verdict::Kind kind) {
  for (const VerdictRule& rule : VERDICT_RULES) {
    if (rule.kind == kind) return rule.name;
  }
  return "";
}

}  // namespace census_report
