// The chain report as one self-contained HTML5 page for all the images of
// a run: nothing is fetched from elsewhere (no script, font or style
// sheet), so the page opens from a floppy.  What the pages share (palette,
// print style, legend) is html_page.h.
//
// The page opens with an index, a row per image named (its total, exit
// status, end and warnings, a link to its section; an image that cannot
// be read with the reason), then the legend, then a section per image:
//   - the answer first, in plain text: the total and the exit status, the
//     end as the text listing says it (a near miss with its ten bytes, the
//     differing ones marked), the notes and the warnings;
//   - the memory map: the whole space 0 to 10FFEFh to scale (its regions
//     named, the DOS arena's blocks as bands coloured and patterned by
//     owner kind, the addresses the dump lacks hatched), and under it a
//     band at BYTES_PER_PIXEL where every block of 320 bytes or more is at
//     least 4 pixels wide: conventional memory's blocks, each run of upper
//     memory blocks, and the places of handlers outside every block (the
//     HMA among them), each block named where there is room and in its
//     `<title>` everywhere, each drawn handler's tick numbered where there
//     is room and linked to its row of the table;
//   - the chain: each counted handler a box (position, address, units,
//     running total, owner, its kind's letter) linked to its row of the
//     table, an arrow from its link to
//     the next, the header that ends the walk a box with its reason, the
//     handlers beyond a near miss dashed, a loop an arrow routed around the
//     boxes to the box it returns to ("back to #N", on the note of the
//     handlers not drawn when it returns past them).  A row of boxes is
//     one SVG, so that no page break cuts a box;
//   - the table of the same facts (past TABLE_ROWS handlers, the rest as
//     its columns in lines of text) with the same end text.
// The picture draws the first DRAWN_HANDLERS handlers of each list; the
// print, the first PRINTED_ROWS rows of boxes, and says so.
//
// For the tests: each box is an SVG group of class "handler" (class
// "handler beyond" beyond a near miss) with data-position and
// data-address; the end box is class "end" with data-reason; the note of
// handlers not drawn class "more" with data-count; a loop's arrow a path
// of class "loop" with data-target (the position it returns to).  A row
// of boxes' SVG has viewBox coordinates of the whole chain.  The view
// keeps each image's handlers until its summary, then writes its section;
// finish() writes the page.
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
  static constexpr uint32_t BYTES_PER_PIXEL = 40;
  static constexpr uint32_t PRINTED_ROWS = 8;

  explicit HtmlView(FILE* out);
  ~HtmlView() override;
  HtmlView(const HtmlView&) = delete;
  HtmlView& operator=(const HtmlView&) = delete;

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
  // An image named that cannot be read, or is refused (its dump does not
  // show the memory its count rests on): its row of the index and a
  // section that says why.
  void unreadable(const char* name, const char* problem, bool refused = false);
  // Writes the page (a page that says so when no image was read); false
  // when the sections kept aside cannot be read back.
  bool finish();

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
  struct IndexRow {
    unsigned section;
    std::string name;
    bool read;
    std::string total;
    std::string status;
    std::string end;  // or, for an image not read, why
    size_t warnings;
  };

  void open_body();
  void page_top();
  void write_index();
  std::vector<std::string> warnings(const SummaryRecord& summary) const;
  void section(const SummaryRecord& summary);
  void answer(const SummaryRecord& summary, const std::vector<std::string>& warnings);
  void memory_map();
  void chain();
  void table(const SummaryRecord& summary);

  FILE* out_;
  FILE* body_ = nullptr;  // the sections, kept aside until the index is written; out_ when no file could be made
  bool top_written_ = false;
  unsigned sections_ = 0;
  std::vector<IndexRow> index_;
  Image image_;
};

}  // namespace census_report

#endif
