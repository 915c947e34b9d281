// What every comparison must keep, whatever the two walks: checked by the
// property test over random pairs and by the comparison's fuzzer.
//   - every handler only after stands in exactly one verdict's `added`,
//     every handler only before in exactly one verdict's `gone`, and no
//     handler counted on both sides in either;
//   - no two verdicts contradict: `whole` and `unchanged` stand alone, and
//     at most one verdict says how the end changed (`end`, `hidden`,
//     `mended`), `end` never beside the other two;
//   - no verdict without a change behind it: one that explains no added or
//     gone handler is a changed unit count, a counted handler whose memory
//     was freed, a changed end or a hole;
//   - each verdict has its line;
//   - the text keeps within 79 columns from the vector line on, and the
//     JSON's difference is null exactly when a total is unknown.
#ifndef CENSUS_TESTS_REPORT_COMPARE_INVARIANTS_H
#define CENSUS_TESTS_REPORT_COMPARE_INVARIANTS_H

#include <string>
#include <vector>

#include "report/chain_compare.h"
#include "report/compare_output.h"
#include "report/compare_sentences.h"
#include "tests/support/written_text.h"

namespace census_test {

// The first invariant the comparison breaks, or "".
inline std::string broken_invariant(const census_report::WalkFacts& before, const census_report::WalkFacts& after,
                                    const census_report::Comparison& comparison) {
  using census_report::Change;
  using census_report::Verdict;
  std::vector<int> in_added(after.handlers.size(), 0), in_gone(before.handlers.size(), 0);
  std::vector<bool> only_after(after.handlers.size(), false), only_before(before.handlers.size(), false);
  for (const census_report::HandlerPair& pair : comparison.pairs) {
    if (pair.after && !pair.before) only_after[pair.after->position] = true;
    if (pair.before && !pair.after) only_before[pair.before->position] = true;
  }
  int end_verdicts = 0;
  bool plain_end = false;
  const bool ends_alike = before.end.reason == after.end.reason && before.end.linear == after.end.linear;
  for (const Verdict& verdict : comparison.verdicts) {
    const std::string kind = census_report::verdict_kind_name(verdict.kind);
    if (census_report::verdict_text(verdict).empty()) return kind + " has no line";
    for (uint32_t position : verdict.added) {
      if (position >= in_added.size()) return kind + " explains an added handler the walk after has not";
      ++in_added[position];
    }
    for (uint32_t position : verdict.gone) {
      if (position >= in_gone.size()) return kind + " explains a gone handler the walk before has not";
      ++in_gone[position];
    }
    if ((verdict.kind == Verdict::WHOLE || verdict.kind == Verdict::UNCHANGED) && comparison.verdicts.size() != 1) {
      return kind + " beside other verdicts";
    }
    if (verdict.kind == Verdict::END || verdict.kind == Verdict::HIDDEN || verdict.kind == Verdict::MENDED) {
      ++end_verdicts;
      plain_end = plain_end || verdict.kind == Verdict::END;
    }
    if (!verdict.added.empty() || !verdict.gone.empty()) continue;
    switch (verdict.kind) {
      case Verdict::UNITS:
        if (verdict.units == verdict.old_units) return "units with no count changed";
        break;
      case Verdict::DANGLING:
        if (!verdict.handler || verdict.handler->finding == census_report::FindingKind::NONE) {
          return "dangling on a handler in no free memory";
        }
        break;
      case Verdict::END:
      case Verdict::HIDDEN:
      case Verdict::MENDED:
        if (ends_alike) return kind + " while the walks end alike";
        break;
      case Verdict::HOLE:
        if (before.status_known() && after.status_known()) return "hole without a hole";
        break;
      case Verdict::WHOLE:
      case Verdict::UNCHANGED:
        break;
      default:
        return kind + " explains no handler";
    }
  }
  if (end_verdicts > 1 && plain_end) return "end beside another verdict on the end";
  for (size_t i = 0; i < in_added.size(); ++i) {
    if (in_added[i] != (only_after[i] ? 1 : 0)) {
      return "handler " + std::to_string(i) + " after stands in " + std::to_string(in_added[i]) + " verdicts";
    }
  }
  for (size_t i = 0; i < in_gone.size(); ++i) {
    if (in_gone[i] != (only_before[i] ? 1 : 0)) {
      return "handler " + std::to_string(i) + " before stands in " + std::to_string(in_gone[i]) + " verdicts";
    }
  }
  const std::string text = written_text([&](FILE* out) {
    census_report::write_comparison(out, census_report::ComparisonFormat::TEXT, before, after, comparison);
  });
  for (size_t at = text.find("\nvector "); at != std::string::npos && at + 1 < text.size();) {
    const size_t end = text.find('\n', at + 1);
    if (end - at - 1 > 79) return "a line of " + std::to_string(end - at - 1) + " columns: " + text.substr(at + 1, end - at - 1);
    at = end;
  }
  const std::string json = written_text([&](FILE* out) {
    census_report::write_comparison(out, census_report::ComparisonFormat::JSON, before, after, comparison);
  });
  const bool null_difference = json.find("\"difference\": null") != std::string::npos;
  if (null_difference != !(before.status_known() && after.status_known())) return "the difference is null wrongly";
  return "";
}

}  // namespace census_test

#endif
