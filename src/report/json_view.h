// The chain report as JSON: one object on one line per report, its members
// in this order (schema: man/census-report.schema.json):
//   {"image": NAME, "format": FORMAT,       only for a named image, with
//    "cpu": null | {"mode": "real" | "v86" | "protected", "paging": B},
//    "beyond_1mib": null | "wrapped" | "held",   (the walk read at or past
//                                                 100000h, and how)
//    "a20": null | "no_bytes_there" | "repeats_first_64k" | "held",  (why)
//    "upper_memory": null | {"paragraph": "PPPP", "fill": 0 | 255},
//                   (DOS's blocks lead there; the dump shows it blank)
//    "dump_vector": null | {"source": "kvrdump" | "shell", "vector": N},
//    "vector": N, "entry": "SSSS:OOOO", "handlers": [{"address": "SSSS:OOOO",
//    "linear": N, "unit_count": N, "total": N, "owner": "NAME" | null,
//    "owner_kind": KIND, "wrapped": B}, ...], "end": END, "findings":
//    [{"kind": "free" | "lister", "handler": N, "address": A, "lister":
//    null | "KVRLIST" | "KVRDUMP"}, ...], "total": N,
//    "status": N | null, "arena": ARENA}
// `linear` is the address read: below 100000h with "wrapped": true.
// END is {"reason": "signature", "address": A, OWNED, "bytes": "<20 hex>",
//   "null_link": B, "near_miss": null | {"differs": [{"offset": N, "byte": N,
//   "signature": N}, ...], "shift": -1 | 0 | 1}, "beyond": null |
//   {"handlers": [{"address", "linear", "unit_count", "owner", "owner_kind",
//   "wrapped"}, ...], "end": END without near_miss and beyond}},
// or {"reason": "loop", "address": A, OWNED, "index": N},
// or {"reason": "not_in_dump", "address": A, "linear": N, OWNED} (then
// status null); OWNED is "owner", "owner_kind", "wrapped" of the header's
// memory;
// ARENA is null when no arena is found, else {"first": "PPPP", "damaged":
// null | {"block": "PPPP", "reason": "not_a_block" | "size" |
// "not_in_dump"}}.
// The owner `-` (outside every block) is null.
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
