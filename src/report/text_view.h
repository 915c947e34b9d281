// The chain report as text, for the terminal and `MORE`: KVRLIST.COM writes
// the same lines on the DOS machine itself, from the vector line on, line
// for line.  From the vector line on no line is longer than 79 columns,
// whatever the memory:
//   vector 66h: entry 0000:0198 holds 1A2B:0100
//         #  handler    linear  units  total  owner
//         0  1A2B:0100  01A3B0    200    200  ALPHA
//   end: ...                       how the walk ended; a missing signature
//        4B 56 ...                 with the header's ten bytes on a line of
//                                  their own
//   near miss: ...                 only when the ending header nearly carries
//   beyond it, not counted:        the signature: what its link leads to
//                                  (`none` on this line when it leads to none)
//         0  2000:0010  020010      4      -  GAMMA
//   beyond end: ...                walked as the census walks
//   arena: damaged at 1234h (...)  only when the DOS arena is damaged or absent
//   total 200, exit status 200
// Each report of a run after the first is set off by an empty line; a
// report of a named image is headed `image: NAME (FORMAT)`, the name echoed
// on one line (quoting.h), `; CPU in MODE, paging on|off` after FORMAT where
// the dump records it, then a `note:` line when the walk read at or past
// 100000h (KVRLIST prints neither: its listings equal the report's from the
// vector line on).
#ifndef CENSUS_REPORT_TEXT_VIEW_H
#define CENSUS_REPORT_TEXT_VIEW_H

#include <stdio.h>

#include <array>

#include "report/report_model.h"

namespace census_report {

class TextView : public ReportView {
 public:
  explicit TextView(FILE* out) : out_(out) {}
  void begin(const ImageRecord& image) override;
  void vector(const VectorRecord& vector) override;
  void handler(const HandlerRecord& handler) override;
  void end(const EndRecord& end) override;
  void beyond_begins() override;
  void arena_walked(const ArenaRecord& arena) override;
  void finding(const FindingRecord& finding) override;
  void summary(const SummaryRecord& summary) override;

 private:
  void signature_end(const EndRecord& end);
  void near_miss(const NearMiss& miss);

  FILE* out_;
  bool reported_ = false;       // a report of this run is written already
  bool beyond_heading_ = false;  // `beyond it, not counted:` waits for its first handler
  bool outside_table_ = false;   // the vector's entry lies past the vector table: no findings
};

}  // namespace census_report

#endif
