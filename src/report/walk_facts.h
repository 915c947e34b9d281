// One image's walk kept as a record of facts, for comparing two images of
// one machine: the handlers the census counts, in the round that makes the
// total, each with its address, link, units and owner; how the walk ended
// (with the handlers beyond a near miss, walked as the census walks); the
// total and status; the report's findings (a handler in free memory or the
// lister's); and the image's record (its CPU, its reads past 1 MiB).
//
// The record is made by the chain report's own walk (report_image), handed
// to a view that keeps what it is handed, so it holds exactly the handlers
// the report lists, in its order and positions, and ends where the report
// ends: a loop's counted round, a dump's hole.  Owners, the end's owner,
// the linear address each header was read at and whether it lies in free
// memory or the lister's are the report's own records (one owner table,
// one finding rule).  Unlike the report it keeps one entry per handler.
#ifndef CENSUS_REPORT_WALK_FACTS_H
#define CENSUS_REPORT_WALK_FACTS_H

#include <stdint.h>

#include <vector>

#include "census/far_ptr.h"
#include "report/report_model.h"
#include "report/report_walk.h"

namespace census_report {

struct HandlerFacts {
  uint32_t position = 0;  // from 0, in its walk's list
  FarPtr address{0, 0};
  uint32_t linear = 0;     // the address the walk read the header at
  bool wrapped = false;    // read 1 MiB below its segment:offset (A20 off)
  uint8_t units = 0;
  FarPtr link{0, 0};  // where its link leads: the next handler, or where the walk ended
  Owner owner{};      // as the report's owner column names it
  FindingKind finding = FindingKind::NONE;  // the report's finding for it (findings.h)
  const char* lister = "";                  // for the lister's memory: its name
};

// The record of a memory walked without an image's name.
inline ImageRecord bare_memory_record() {
  ImageRecord image;
  image.label = ImageLabel{"", "raw", {}, false};
  return image;
}

struct WalkFacts {
  ImageRecord image = bare_memory_record();
  uint16_t vector = 0;
  FarPtr entry{0, 0};  // the vector's entry in the vector table
  FarPtr head{0, 0};   // what the entry holds (unknown when end.vector_entry)
  std::vector<HandlerFacts> handlers;
  EndRecord end;
  Owner end_owner{};  // the owner of the header that ends the walk
  std::vector<HandlerFacts> beyond;  // beyond a near miss: the handlers its link leads to, not counted
  uint16_t total = 0;  // before the hole, for a walk into one
  UpperMemoryRecord upper;  // for an image: the upper memory it does not show

  bool near_miss() const { return end.near_miss.found; }
  bool status_known() const { return end.reason != EndRecord::NOT_IN_DUMP; }
  unsigned status() const { return census::census_status(total); }
};

// Keeps what the report's walk hands over in a WalkFacts; complete() then
// gives each handler its link.
class WalkRecorder : public ReportView {
 public:
  explicit WalkRecorder(WalkFacts& walk) : walk_(walk) {}
  void begin(const ImageRecord& image) override { walk_.image = image; }
  void vector(const VectorRecord& vector) override;
  void handler(const HandlerRecord& handler) override;
  void end(const EndRecord& end) override;
  void beyond_begins() override {}
  void summary(const SummaryRecord& summary) override;
  void complete();

 private:
  WalkFacts& walk_;
  EndRecord beyond_end_;
};

// The facts of the walk on vector `number` over `memory`; of the image
// `label` names when given (then `upper` says whether it is refused, and a
// refused image's facts are empty).
template <typename Memory>
WalkFacts record_walk(uint16_t number, const Memory& memory, const ImageLabel* label = nullptr) {
  WalkFacts walk;
  WalkRecorder recorder(walk);
  if (label != nullptr) {
    walk.upper = report_image(recorder, *label, number, memory).upper;
  } else {
    report_chain(recorder, number, memory);
  }
  recorder.complete();
  return walk;
}
template <typename Memory>
WalkFacts record_walk(uint16_t number, const Memory& memory, const ImageLabel& label) {
  return record_walk(number, memory, &label);
}

}  // namespace census_report

#endif
