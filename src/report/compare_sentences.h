// The comparison's sentences, shared by its three views: the verdicts'
// lines (chain_compare.h's VERDICT_RULES gives their forms) and each walk's
// end in one line.
#ifndef CENSUS_REPORT_COMPARE_SENTENCES_H
#define CENSUS_REPORT_COMPARE_SENTENCES_H

#include <string>

#include "report/chain_compare.h"
#include "report/walk_facts.h"

namespace census_report {

// How the walk ended, in one line: "F000:1060 does not carry the
// signature", "0C00:0040 (ALPHA) nearly carries the signature (a near
// miss)", "a null link, 0000:0000, ends the chain", "the last handler
// links back to handler 0 at 01B4:0100 (a loop)", "the dump does not hold
// the header at 0193:0100".
std::string end_sentence(const EndRecord& end, const Owner& owner);
inline std::string end_sentence(const WalkFacts& walk) { return end_sentence(walk.end, walk.end_owner); }

// "NEWDRV at 01B4:0100", "EMM386 (device) at C800:0000", or "the handler
// at 01B4:0100" when no program is named.
std::string who_text(const HandlerFacts& handler);

// "vector 66h: entry 0000:0198 holds 0172:0100, before and after", or
// "... held 0172:0100 before, holds 01B4:0100 after".
std::string vector_sentence(const WalkFacts& before, const WalkFacts& after);
// "300 before, 207 after up to the hole"; the difference "(+7)" only when
// both totals are known.
std::string totals_sentence(const WalkFacts& before, const WalkFacts& after);
// "44 before, unknown after".
std::string statuses_sentence(const WalkFacts& before, const WalkFacts& after);
// Whether both totals are known, and their difference.
inline bool difference_known(const WalkFacts& before, const WalkFacts& after) {
  return before.status_known() && after.status_known();
}
inline long total_difference(const WalkFacts& before, const WalkFacts& after) {
  return static_cast<long>(after.total) - static_cast<long>(before.total);
}
// What follows an image's name in its heading: " (FORMAT)", or
// " (FORMAT; CPU in real mode, paging off)" where the dump records it.
std::string image_details(const WalkFacts& walk);

// The verdict's line, without an ending newline.
std::string verdict_text(const Verdict& verdict);

}  // namespace census_report

#endif
