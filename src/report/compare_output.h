// The comparison of two walks written out, as text or as one JSON object.
//
// Text:
//   before: BEFORE.IMG (raw)
//   after: AFTER.IMG (raw)
//   vector 66h: entry 0000:0198 held 0172:0100 before, holds 01B4:0100 after
//                    before                        after
//   change   linear    # handler   units owner       # handler   units owner
//   added    001C40    -                             0 01B4:0100     7 NEWDRV
//   kept     001820    0 0172:0100   200 ALPHA       1 0172:0100   200 ALPHA
//   end, both: F000:1060 does not carry the signature
//     or end before: ... / end after: ...   when the walks ended apart
//   total 300 before, 307 after (+7)
//   exit status 44 before, 51 after
//   verdict: the chain is whole: NEWDRV links to 0172:0100, which held the
//       vector before
// The linear address is the pair's own (the same on both sides); each side
// shows its position, the segment:offset it reached the header by, its
// units and its owner.  From the vector line on, every line keeps within
// 79 columns: a longer one is folded at spaces, the lines after its first
// indented by four.
//
// JSON, one object on one line:
//   {"before": IMAGE, "after": IMAGE, "vector": N,
//    "entry": {"address": "SSSS:OOOO", "before": A | null, "after": A | null},
//    "handlers": [{"change": "kept" | "units" | "added" | "gone" | "unknown",
//                  "linear": N, "before": HANDLER | null, "after": HANDLER | null}, ...],
//    "end": {"before": END, "after": END},
//    "total": {"before": N, "after": N, "difference": N},
//    "status": {"before": N | null, "after": N | null},
//    "verdict": [VERDICT, ...]}
// IMAGE is {"image": NAME, "format": FORMAT}; HANDLER is {"position": N,
// "address": A, "unit_count": N, "link": A, "owner": NAME | null}; END is
// {"reason": "signature" | "loop" | "not_in_dump", "address": A,
// "linear": N, "owner": NAME | null, "null_link": B, "near_miss": B,
// "index": N | null}; VERDICT is {"kind": KIND, "text": LINE} with the
// members its kind names (see write_verdict_members).
#ifndef CENSUS_REPORT_COMPARE_OUTPUT_H
#define CENSUS_REPORT_COMPARE_OUTPUT_H

#include <stdio.h>

#include "report/chain_compare.h"
#include "report/chain_report.h"
#include "report/report_model.h"
#include "report/walk_facts.h"

namespace census_report {

struct ComparedImage {
  ImageLabel label;
  const WalkFacts& walk;
};

enum class ComparisonFormat { TEXT, JSON, HTML };

// Returns nullptr, or what the JSON writer refused (json_writer.h) when the
// JSON it wrote is incomplete.
const char* write_comparison(FILE* out, ComparisonFormat format, const ComparedImage& before,
                             const ComparedImage& after, const Comparison& comparison);

}  // namespace census_report

#endif
