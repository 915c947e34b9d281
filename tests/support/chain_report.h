// The chain report in the format asked for: the facts of one walk
// (report/report_walk.h) handed to the text view (report/text_view.h) or the
// JSON view (report/json_view.h), for the tests, benchmarks and fuzzers that
// write one report at a time (census-report drives its views itself).
#ifndef CENSUS_TESTS_SUPPORT_CHAIN_REPORT_H
#define CENSUS_TESTS_SUPPORT_CHAIN_REPORT_H

#include <stdint.h>
#include <stdio.h>

#include "report/json_view.h"
#include "report/report_model.h"
#include "report/report_walk.h"
#include "report/text_view.h"

namespace census_report {

enum class ReportFormat { TEXT, JSON };

// Writes the report of the walk on vector `number` over `memory`, from the
// vector line on (JSON: the whole object), headed by `image` when given;
// returns the census total, or the total before the hole for a walk into
// one.  `lister`: the listing program's own memory, for a report of the
// machine it runs on (without an image).
template <typename Memory>
uint16_t write_chain_report(FILE* out, ReportFormat format, uint16_t number, const Memory& memory,
                            const ImageLabel* image = nullptr, const Lister& lister = Lister{}) {
  TextView text(out);
  JsonView json(out);
  ReportView& view = format == ReportFormat::JSON ? static_cast<ReportView&>(json) : text;
  return image != nullptr ? report_image(view, *image, number, memory).total : report_chain(view, number, memory, lister);
}

}  // namespace census_report

#endif
