// The chain report as one self-contained HTML5 page for all the images of
// a run, a section per image: nothing is fetched from elsewhere (no script,
// font or style sheet), so the page opens from a floppy.
//
// Each section shows, in SVG, the image's memory from 0 to 10FFEFh to
// scale (its regions named, the DOS arena's blocks as bands coloured by
// owner kind and named where there is room, the addresses the dump lacks
// hatched, a tick for each drawn handler), and under it the chain: each
// counted handler a box (position, address, units, running total, owner),
// an arrow from its link to the next, the header that ends the walk a box
// with its reason (the ten signature bytes, the differing ones marked, for
// a near miss; a loop an arrow back to the handler it returns to), and the
// handlers beyond a near miss dashed.  The picture draws the first
// DRAWN_HANDLERS handlers of each list and says how many more the table
// lists.  Below it the same facts as a table (past TABLE_ROWS handlers,
// the rest as its columns in lines of text), and the total and the exit
// status large.
//
// Each box is an SVG group of class "handler" (class "handler beyond"
// beyond a near miss) with data-position and data-address; the end box is
// class "end" with data-reason.  The view keeps each image's handlers until
// its summary, then writes its section; finish() ends the page.
#ifndef CENSUS_REPORT_HTML_VIEW_H
#define CENSUS_REPORT_HTML_VIEW_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "report/report_model.h"

namespace census_report {

class HtmlView : public ReportView {
 public:
  static constexpr uint32_t DRAWN_HANDLERS = 240;
  static constexpr uint32_t TABLE_ROWS = 1000;  // per list; the rest as lines of text in the table

  explicit HtmlView(FILE* out) : out_(out) {}
  bool wants_memory_map() const override { return true; }
  void begin(const ImageRecord& image) override;
  void vector(const VectorRecord& vector) override;
  void handler(const HandlerRecord& handler) override;
  void end(const EndRecord& end) override;
  void beyond_begins() override {}
  void block(const BlockRecord& block) override;
  void hole(const LinearSpan& hole) override;
  void finding(const FindingRecord& finding) override;
  void summary(const SummaryRecord& summary) override;
  // Ends the page (a page with no section when no image was reported).
  void finish();

 private:
  struct Image {
    std::string name;
    std::string format;
    platform::CpuState cpu{};
    ImageRecord record{};
    VectorRecord vector{};
    std::vector<HandlerRecord> handlers;
    std::vector<HandlerRecord> beyond;
    EndRecord end;
    EndRecord beyond_end;
    bool has_beyond = false;
    std::vector<BlockRecord> blocks;
    std::vector<LinearSpan> holes;
    std::vector<FindingRecord> findings;
  };

  void page_head();
  void section(const SummaryRecord& summary);
  void warnings(const SummaryRecord& summary);
  void picture();
  void memory_map();
  void chain();
  void table(const SummaryRecord& summary);

  FILE* out_;
  bool head_written_ = false;
  unsigned sections_ = 0;
  Image image_;
};

}  // namespace census_report

#endif
