// The comparison of two walks written out: text (compare_text_view.cpp),
// one JSON object (compare_json_view.cpp) or one HTML page
// (compare_html_view.cpp).  Each view prints the two images' records and
// the comparison; the sentences they share are compare_sentences.h's and
// view_sentences.h's.
//
// Text:
//   before: BEFORE.IMG (raw)             each image, with its CPU and notes
//   after: AFTER.IMG (raw)               as the report heads it
//   vector 66h: entry 0000:0198 held 0172:0100 before, holds 01B4:0100 after
//                      before             after
//   change   linear    # handler   units  # handler   units  owner
//   added    001C40    -                  0 01B4:0100     7  NEWDRV
//   kept     001820    0 0172:0100   200  1 0172:0100   200  ALPHA
//   end, both: F000:1060 does not carry the signature
//     or end before: ... / end after: ...   when the walks ended apart
//   total 300 before, 307 after (+7)     no difference past a hole
//   exit status 44 before, 51 after
//   verdict: NEWDRV at 01B4:0100 is added at the head: it links to
//       0172:0100, which held the vector before
// The linear address is the pair's own (the address read, the same on both
// sides); each side shows its position, the segment:offset it reached the
// header by and its units; the owner column one owner, or "BEFORE, now
// AFTER" when they differ.  From the vector line on every line keeps within
// 79 columns: a longer one is folded at spaces, the lines after its first
// indented by four; a pair's row too long for its owner gives the owner a
// line of its own.  A verdict on a dangling handler is followed once by
// the report's advice.
//
// JSON: one object on one line, its shape as man/census-report.schema.json
// states it ("comparison"), the verdicts' members as each kind names them
// (write_verdict_members).
//
// HTML: one self-contained page, the verdicts first, then both chains side
// by side, a row per pair; past DRAWN_PAIRS pairs the rest are rows of
// text.
#ifndef CENSUS_REPORT_COMPARE_OUTPUT_H
#define CENSUS_REPORT_COMPARE_OUTPUT_H

#include <stdint.h>
#include <stdio.h>

#include "report/chain_compare.h"
#include "report/walk_facts.h"

namespace census_report {

enum class ComparisonFormat { TEXT, JSON, HTML };

// The boxes the page draws; the pairs past them are rows of text.
constexpr uint32_t DRAWN_PAIRS = 1000;

void write_comparison_text(FILE* out, const WalkFacts& before, const WalkFacts& after, const Comparison& comparison);
// Returns nullptr, or what the JSON writer refused (json_writer.h) when the
// JSON it wrote is incomplete.
const char* write_comparison_json(FILE* out, const WalkFacts& before, const WalkFacts& after,
                                  const Comparison& comparison);
void write_comparison_html(FILE* out, const WalkFacts& before, const WalkFacts& after, const Comparison& comparison);

// The same, for the format asked for.
inline const char* write_comparison(FILE* out, ComparisonFormat format, const WalkFacts& before,
                                    const WalkFacts& after, const Comparison& comparison) {
  switch (format) {
    case ComparisonFormat::TEXT: write_comparison_text(out, before, after, comparison); return nullptr;
    case ComparisonFormat::JSON: return write_comparison_json(out, before, after, comparison);
    case ComparisonFormat::HTML: write_comparison_html(out, before, after, comparison); return nullptr;
  }
  return nullptr;
}

}  // namespace census_report

#endif
