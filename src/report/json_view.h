// The chain report as JSON: one object on one line per report, its members
// and their order as man/census-report.schema.json states them (the one
// place the shape stands; census-report(1) shows an example).  The owner `-`
// (outside every block) is null.
#ifndef CENSUS_REPORT_JSON_VIEW_H
#define CENSUS_REPORT_JSON_VIEW_H

#include <stdio.h>

#include "report/json_writer.h"
#include "report/report_model.h"

namespace census_report {

class JsonView : public ReportView {
 public:
  explicit JsonView(FILE* out) : out_(out), json_(out) {}
  void begin(const ImageRecord& image) override;
  void vector(const VectorRecord& vector) override;
  void handler(const HandlerRecord& handler) override;
  void end(const EndRecord& end) override;
  void beyond_begins() override;
  void finding(const FindingRecord& finding) override;
  void summary(const SummaryRecord& summary) override;
  // Whether the JSON written is incomplete, a call refused (json_writer.h).
  const JsonWriter& writer() const { return json_; }

 private:
  void near_miss(const NearMiss& miss);
  void end_owner(const EndRecord& end);
  void arena(const ArenaRecord& arena);

  FILE* out_;
  JsonWriter json_;
  bool object_open_ = false;
  bool findings_open_ = false;  // "findings": [ is written
};

}  // namespace census_report

#endif
