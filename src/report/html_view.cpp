#include "report/html_view.h"

#include <string.h>

#include <algorithm>

#include "report/address_text.h"
#include "report/html_text.h"
#include "report/quoting.h"
#include "report/text_view.h"

namespace census_report {

namespace {

// The memory drawn: linear 0 to FFFF:FFFF.
constexpr uint32_t SPACE = 0x10FFF0;
constexpr double WIDTH = 1000;
constexpr double MAP_LEFT = 20;
constexpr double MAP_WIDTH = 960;
constexpr double MAP_TOP = 34;
constexpr double MAP_HEIGHT = 40;
constexpr double CHAIN_TOP = 175;
constexpr double BOX_WIDTH = 170;
constexpr double BOX_HEIGHT = 80;
constexpr double BOX_GAP = 26;
constexpr double ROW_HEIGHT = BOX_HEIGHT + 40;
constexpr int BOXES_PER_ROW = 5;

struct Region {
  uint32_t first;
  uint32_t end;  // one past
  const char* name;
};
constexpr Region REGIONS[] = {
    {0x00000, 0xA0000, "conventional memory"}, {0xA0000, 0xC0000, "video"},
    {0xC0000, 0xF0000, "upper memory"},        {0xF0000, 0x100000, "ROM"},
    {0x100000, SPACE, "HMA"},
};

struct KindLook {
  OwnerKind kind;
  const char* css;     // the class name
  const char* colour;  // the band's and the box's strip
  const char* tint;    // the box's fill
  const char* label;
};
constexpr KindLook KIND_LOOKS[] = {
    {OwnerKind::PROGRAM, "program", "#4e79a7", "#e3ecf6", "program"},
    {OwnerKind::DEVICE, "device", "#76b7b2", "#e4f1f0", "CONFIG.SYS driver"},
    {OwnerKind::FREE, "free", "#9c9c9c", "#f0f0f0", "free"},
    {OwnerKind::DOS, "dos", "#f28e2b", "#fdebd9", "DOS"},
    {OwnerKind::MEMORY_MANAGER, "memory_manager", "#edc948", "#fbf4d9", "memory manager"},
    {OwnerKind::HMA, "hma", "#ff9da7", "#ffecee", "HMA"},
    {OwnerKind::UNKNOWN, "unknown", "#b07aa1", "#f3e8f0", "not named"},
    {OwnerKind::OUTSIDE, "outside", "#59a14f", "#e6f2e4", "outside every block"},
};
const KindLook& look_of(OwnerKind kind) {
  for (const KindLook& look : KIND_LOOKS) {
    if (look.kind == kind) return look;
  }
  return KIND_LOOKS[0];
}

constexpr char LOOP_COLOUR[] = "#e8710a";
constexpr char WARNING_COLOUR[] = "#c0392b";

double map_x(uint32_t linear) { return MAP_LEFT + MAP_WIDTH * static_cast<double>(linear) / SPACE; }

// Where the k-th box of the chain stands.
struct Slot {
  double x;
  double y;
};
Slot slot(size_t k) {
  const size_t row = k / BOXES_PER_ROW, column = k % BOXES_PER_ROW;
  return Slot{23 + static_cast<double>(column) * (BOX_WIDTH + BOX_GAP), CHAIN_TOP + static_cast<double>(row) * ROW_HEIGHT};
}

char printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

const char* end_reason_name(const EndRecord& end) {
  switch (end.reason) {
    case EndRecord::SIGNATURE: return end.null_link() ? "null_link" : end.near_miss.found ? "near_miss" : "signature";
    case EndRecord::LOOP: return "loop";
    case EndRecord::NOT_IN_DUMP: return "not_in_dump";
  }
  return "";
}

// The end as one sentence, for the table.
std::string end_sentence(const EndRecord& end) {
  char text[160];
  const AddressText address = address_text(end.address);
  switch (end.reason) {
    case EndRecord::SIGNATURE:
      if (end.null_link()) return "a null link, 0000:0000, ends the chain";
      snprintf(text, sizeof text, "%s does not carry the signature%s", address.text,
               end.near_miss.found ? " (a near miss)" : "");
      return text;
    case EndRecord::LOOP:
      snprintf(text, sizeof text, "the last handler links back to handler %lu at %s (a loop)",
               static_cast<unsigned long>(end.index), address.text);
      return text;
    case EndRecord::NOT_IN_DUMP:
      snprintf(text, sizeof text, "the dump does not hold the %s at %s (linear %06lX)",
               end.vector_entry ? "vector entry" : "header", address.text, static_cast<unsigned long>(end.linear));
      return text;
  }
  return "";
}

constexpr char STYLE[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}"
    "section{margin-bottom:3em;border-top:2px solid #ccc;padding-top:1em}"
    "h2{font-size:1.1em;font-family:monospace;word-break:break-all}"
    ".total{font-size:2.2em;font-weight:bold;margin:.3em 0}"
    ".total .status{margin-left:1.2em;color:#4e79a7}"
    ".warning{color:#c0392b;font-weight:bold}"
    "svg{display:block;max-width:100%;height:auto}"
    "svg text{font-family:monospace;font-size:11px}"
    "svg .region{font-family:sans-serif;font-size:11px}"
    "svg .differs{fill:#c0392b;font-weight:bold;text-decoration:underline}"
    "table{border-collapse:collapse;font-family:monospace;margin-top:1em}"
    "th,td{border:1px solid #ccc;padding:.15em .6em;text-align:right}"
    "td.owner,th.owner,td.kind,td.what{text-align:left}"
    "tr.beyond td{color:#666;font-style:italic}"
    "tr.end td{background:#f6f6f6}"
    ".legend span{display:inline-block;margin-right:1em}"
    ".legend i{display:inline-block;width:1em;height:1em;vertical-align:middle;margin-right:.3em}";

}  // namespace

void HtmlView::page_head() {
  fputs("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>census-report: the driver chain</title>\n<style>",
        out_);
  fputs(STYLE, out_);
  fputs("</style>\n</head>\n<body>\n<h1>census-report: the driver chain</h1>\n<p class=\"legend\">", out_);
  for (const KindLook& look : KIND_LOOKS) {
    fprintf(out_, "<span><i style=\"background:%s\"></i>%s</span>", look.colour, look.label);
  }
  fputs("<span><i style=\"background:repeating-linear-gradient(45deg,#888 0 2px,#fff 2px 5px)\"></i>"
        "not in the dump</span></p>\n",
        out_);
  head_written_ = true;
}

void HtmlView::begin(const ImageRecord& image) {
  if (!head_written_) page_head();
  image_ = Image{};
  image_.name = image.label.name;
  image_.format = image.label.format;
  image_.cpu = image.label.cpu;
  image_.record = image;
}

void HtmlView::vector(const VectorRecord& vector) {
  if (!head_written_) page_head();
  image_.vector = vector;
}

void HtmlView::handler(const HandlerRecord& handler) {
  (handler.beyond ? image_.beyond : image_.handlers).push_back(handler);
}

void HtmlView::end(const EndRecord& end) {
  if (end.beyond) {
    image_.beyond_end = end;
    image_.has_beyond = true;
  } else {
    image_.end = end;
  }
}

void HtmlView::block(const BlockRecord& block) { image_.blocks.push_back(block); }

void HtmlView::hole(const LinearSpan& hole) { image_.holes.push_back(hole); }

void HtmlView::finding(const FindingRecord& finding) { image_.findings.push_back(finding); }

void HtmlView::summary(const SummaryRecord& summary) {
  section(summary);
  image_ = Image{};
}

void HtmlView::finish() {
  if (head_written_) fputs("</body>\n</html>\n", out_);
}

void HtmlView::section(const SummaryRecord& summary) {
  ++sections_;
  fputs("<section class=\"image\">\n<h2>", out_);
  if (!image_.name.empty()) {
    fprintf(out_, "%s (%s", html_text(image_.name.c_str()).c_str(), html_text(image_.format.c_str()).c_str());
    if (image_.cpu.recorded()) {
      fprintf(out_, "; CPU in %s, paging %s", image_.cpu.mode_text(), image_.cpu.paging ? "on" : "off");
    }
    fputs(")", out_);
  }
  fprintf(out_, " vector %Xh</h2>\n", image_.vector.number);
  fprintf(out_, "<p class=\"total\"><span class=\"sum\">total %u</span>", summary.total);
  if (summary.status_known) {
    fprintf(out_, "<span class=\"status\">exit status %u</span></p>\n", summary.status);
  } else {
    fputs("<span class=\"status\">exit status unknown</span></p>\n", out_);
  }
  warnings(summary);
  picture();
  table(summary);
  fputs("</section>\n", out_);
}

void HtmlView::warnings(const SummaryRecord& summary) {
  std::vector<std::string> lines;
  char text[200];
  for (const NoteText& note : image_notes(image_.record)) {
    if (note.text[0] != '\0') lines.push_back(note.text);
  }
  if (image_.end.reason == EndRecord::NOT_IN_DUMP) {
    lines.push_back("the walk reached memory the dump does not hold: the total is the total before the hole");
  }
  if (image_.end.near_miss.found) {
    snprintf(text, sizeof text, "the header at %s nearly carries the signature: the handlers beyond it are not counted",
             address_text(image_.end.address).text);
    lines.push_back(text);
  }
  for (const FindingRecord& finding : image_.findings) {
    std::string where = "free memory";
    if (finding.kind == FindingKind::LISTER) where = std::string("the memory DOS gave ") + finding.lister + " when it started";
    lines.push_back("handler " + std::to_string(finding.handler) + " at " + address_text(finding.address).text +
                    " lies in " + where +
                    ": the program that hooked the vector ended without unhooking it; run CENSUS or KVRDUMP first, "
                    "which leave more of that memory as it was");
  }
  if (!summary.arena.found) lines.push_back("no DOS memory arena found: no owners");
  if (summary.arena.damage == ArenaDamage::NOT_IN_DUMP) {
    snprintf(text, sizeof text, "the dump does not hold the DOS memory block at %04Xh: owners past it unknown",
             summary.arena.damaged_block);
    lines.push_back(text);
  } else if (summary.arena.damage != ArenaDamage::NONE) {
    snprintf(text, sizeof text, "the DOS memory arena is damaged at %04Xh (%s): owners only up to that block",
             summary.arena.damaged_block,
             summary.arena.damage == ArenaDamage::SIZE ? "its size runs past FFFFh" : "not an M or Z block");
    lines.push_back(text);
  }
  if (lines.empty()) return;
  fputs("<ul class=\"warnings\">\n", out_);
  for (const std::string& line : lines) fprintf(out_, "<li class=\"warning\">&#9888; %s</li>\n", line.c_str());
  fputs("</ul>\n", out_);
}

namespace {

// One box of the chain: a handler, the end, or the note of handlers not
// drawn.
struct ChainItem {
  enum Kind { HANDLER, MORE, END } kind;
  const HandlerRecord* handler;
  size_t more;
  const EndRecord* end;
  bool beyond;
};

void write_handler_box(FILE* out, const HandlerRecord& handler, Slot at) {
  const KindLook& look = look_of(handler.owner.kind);
  const AddressText address = address_text(handler.address);
  fprintf(out,
          "<g class=\"handler%s\" data-position=\"%lu\" data-address=\"%s\" data-owner-kind=\"%s\">"
          "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\" rx=\"4\" fill=\"%s\" stroke=\"#444\"%s/>"
          "<rect x=\"%.1f\" y=\"%.1f\" width=\"6\" height=\"%.0f\" fill=\"%s\"/>",
          handler.beyond ? " beyond" : "", static_cast<unsigned long>(handler.position), address.text, look.css, at.x,
          at.y, BOX_WIDTH, BOX_HEIGHT, look.tint, handler.beyond ? " stroke-dasharray=\"6 4\"" : "", at.x, at.y,
          BOX_HEIGHT, look.colour);
  fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">#%lu  %s</text>", at.x + 12, at.y + 16,
          static_cast<unsigned long>(handler.position), address.text);
  fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">linear %06lX</text>", at.x + 12, at.y + 32,
          static_cast<unsigned long>(handler.linear));
  if (handler.beyond) {
    fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">units %u, not counted</text>", at.x + 12, at.y + 48, handler.units);
  } else {
    fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">units %u  total %u</text>", at.x + 12, at.y + 48, handler.units,
            handler.total);
  }
  fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">%s</text></g>\n", at.x + 12, at.y + 66,
          html_text(owner_text(handler.owner).text).c_str());
}

void write_more_box(FILE* out, size_t more, Slot at) {
  fprintf(out,
          "<g class=\"more\" data-count=\"%lu\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\" rx=\"4\" "
          "fill=\"#fafafa\" stroke=\"#888\" stroke-dasharray=\"2 3\"/>"
          "<text x=\"%.1f\" y=\"%.1f\">%lu more handlers,</text><text x=\"%.1f\" y=\"%.1f\">listed in the table</text></g>\n",
          static_cast<unsigned long>(more), at.x, at.y, BOX_WIDTH, BOX_HEIGHT, at.x + 12, at.y + 32,
          static_cast<unsigned long>(more), at.x + 12, at.y + 48);
}

void write_end_box(FILE* out, const EndRecord& end, Slot at) {
  const bool warning = end.reason == EndRecord::NOT_IN_DUMP;
  const char* stroke = end.reason == EndRecord::LOOP ? LOOP_COLOUR : warning ? WARNING_COLOUR : "#222";
  fprintf(out,
          "<g class=\"end\" data-reason=\"%s\" data-address=\"%s\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" "
          "height=\"%.0f\" rx=\"4\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2\"%s/>",
          end_reason_name(end), address_text(end.address).text, at.x, at.y, BOX_WIDTH, BOX_HEIGHT,
          warning ? "#fbe9e7" : "#ffffff", stroke, end.beyond ? " stroke-dasharray=\"6 4\"" : "");
  const double x = at.x + 10;
  const AddressText address = address_text(end.address);
  fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" font-weight=\"bold\">%s</text>", x, at.y + 16,
          end.beyond ? "beyond end:" : "end:");
  switch (end.reason) {
    case EndRecord::SIGNATURE:
      if (end.null_link()) {
        fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">a null link,</text><text x=\"%.1f\" y=\"%.1f\">0000:0000</text>", x,
                at.y + 34, x, at.y + 50);
        break;
      }
      fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">%s no signature</text>", x, at.y + 30, address.text);
      // The ten bytes in two rows of five, then as text; a near miss
      // marks the bytes that differ from the signature.
      for (int row = 0; row < 2; ++row) {
        fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">", x, at.y + 45 + 13 * row);
        for (int i = row * 5; i < row * 5 + 5; ++i) {
          const bool differs = end.near_miss.found && end.near_miss.shift == 0 &&
                               end.bytes[i] != static_cast<uint8_t>(census::DRIVER_SIGNATURE[i]);
          fprintf(out, "<tspan%s>%02X</tspan>%s", differs ? " class=\"differs\"" : "", end.bytes[i], i % 5 == 4 ? "" : " ");
        }
        fputs("</text>", out);
      }
      {
        std::string text;
        for (uint8_t byte : end.bytes) text += printable(byte);
        fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">\"%s\"</text>", x, at.y + 72, html_text(text.c_str()).c_str());
      }
      if (end.near_miss.found) {
        fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" class=\"differs\">%s</text>", x + 94, at.y + 72,
                end.near_miss.shift < 0 ? "1 byte early" : end.near_miss.shift > 0 ? "1 byte late" : "near miss");
      }
      break;
    case EndRecord::LOOP:
      fprintf(out,
              "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">a loop: back to</text><text x=\"%.1f\" y=\"%.1f\" "
              "fill=\"%s\">#%lu  %s</text>",
              x, at.y + 34, LOOP_COLOUR, x, at.y + 50, LOOP_COLOUR, static_cast<unsigned long>(end.index), address.text);
      break;
    case EndRecord::NOT_IN_DUMP:
      fprintf(out,
              "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">&#9888; not in the dump:</text><text x=\"%.1f\" y=\"%.1f\">%s "
              "%s</text><text x=\"%.1f\" y=\"%.1f\">linear %06lX</text>",
              x, at.y + 34, WARNING_COLOUR, x, at.y + 50, end.vector_entry ? "entry" : "header", address.text, x,
              at.y + 66, static_cast<unsigned long>(end.linear));
      break;
  }
  fputs("</g>\n", out);
}

// An arrow from the box at `from` to the box at `to`, the next one.
void write_link_arrow(FILE* out, Slot from, Slot to, unsigned section, bool dashed) {
  const char* dash = dashed ? " stroke-dasharray=\"6 4\"" : "";
  if (to.y == from.y) {
    fprintf(out,
            "<line class=\"link\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#333\" stroke-width=\"1.5\" "
            "marker-end=\"url(#arrow-%u)\"%s/>\n",
            from.x + BOX_WIDTH, from.y + BOX_HEIGHT / 2, to.x - 2, to.y + BOX_HEIGHT / 2, section, dash);
    return;
  }
  const double middle = from.y + BOX_HEIGHT + (ROW_HEIGHT - BOX_HEIGHT) / 2;
  fprintf(out,
          "<path class=\"link\" d=\"M%.1f %.1fV%.1fH%.1fV%.1f\" fill=\"none\" stroke=\"#333\" stroke-width=\"1.5\" "
          "marker-end=\"url(#arrow-%u)\"%s/>\n",
          from.x + BOX_WIDTH / 2, from.y + BOX_HEIGHT, middle, to.x + BOX_WIDTH / 2, to.y - 2, section, dash);
}

// The loop's closing link: from the top of the last box back to the top of
// the box it returns to, above the rows.
void write_loop_arrow(FILE* out, Slot from, Slot to, unsigned section) {
  const double lift = 18 + std::min(60.0, std::abs(from.x - to.x) / 8 + (from.y - to.y) / 6);
  fprintf(out,
          "<path class=\"loop\" d=\"M%.1f %.1fC%.1f %.1f %.1f %.1f %.1f %.1f\" fill=\"none\" stroke=\"%s\" "
          "stroke-width=\"2.5\" marker-end=\"url(#loop-arrow-%u)\"/>\n",
          from.x + BOX_WIDTH / 2 + 20, from.y, from.x + BOX_WIDTH / 2 + 20, from.y - lift, to.x + BOX_WIDTH / 2 - 20,
          to.y - lift, to.x + BOX_WIDTH / 2 - 20, to.y - 2, LOOP_COLOUR, section);
}

}  // namespace

void HtmlView::memory_map() {
  FILE* out = out_;
  fprintf(out, "<g class=\"memory-map\"><text x=\"%.0f\" y=\"%.0f\" class=\"region\">memory, 0 to 10FFEFh, to scale</text>\n",
          MAP_LEFT, MAP_TOP - 8);
  fprintf(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\" stroke=\"#444\"/>\n",
          MAP_LEFT, MAP_TOP, MAP_WIDTH, MAP_HEIGHT);
  for (const BlockRecord& block : image_.blocks) {
    const double x = map_x(block.begin - 16), width = std::max(0.5, map_x(block.end) - x);
    const KindLook& look = look_of(block.owner.kind);
    fprintf(out,
            "<rect class=\"block %s\" x=\"%.2f\" y=\"%.0f\" width=\"%.2f\" height=\"%.0f\" fill=\"%s\" stroke=\"#fff\" "
            "stroke-width=\"0.3\"><title>%04X: %s</title></rect>\n",
            look.css, x, MAP_TOP, width, MAP_HEIGHT, look.colour, block.paragraph,
            html_text(owner_text(block.owner).text).c_str());
    if (width > 7.0 * static_cast<double>(strlen(owner_text(block.owner).text)) + 6) {
      fprintf(out, "<text x=\"%.2f\" y=\"%.0f\" fill=\"#fff\">%s</text>\n", x + 3, MAP_TOP + 24,
              html_text(owner_text(block.owner).text).c_str());
    }
  }
  for (const LinearSpan& hole : image_.holes) {
    const double x = map_x(hole.first), width = std::max(0.5, map_x(hole.last + 1) - x);
    fprintf(out,
            "<rect class=\"hole\" x=\"%.2f\" y=\"%.0f\" width=\"%.2f\" height=\"%.0f\" fill=\"url(#hatch-%u)\" "
            "stroke=\"#666\"><title>not in the dump: %05lX-%05lX</title></rect>\n",
            x, MAP_TOP, width, MAP_HEIGHT, sections_, static_cast<unsigned long>(hole.first),
            static_cast<unsigned long>(hole.last));
  }
  for (const Region& region : REGIONS) {
    const double x = map_x(region.first), end = map_x(region.end);
    fprintf(out,
            "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#444\"/>"
            "<text class=\"region\" x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n",
            x, MAP_TOP, x, MAP_TOP + MAP_HEIGHT + 30, (x + end) / 2, MAP_TOP + MAP_HEIGHT + 44, region.name);
  }
  // A tick where each drawn handler's header lies.
  const size_t drawn = std::min<size_t>(image_.handlers.size(), DRAWN_HANDLERS);
  for (size_t i = 0; i < drawn; ++i) {
    const double x = map_x(image_.handlers[i].linear);
    fprintf(out, "<line class=\"tick\" x1=\"%.2f\" y1=\"%.0f\" x2=\"%.2f\" y2=\"%.0f\" stroke=\"#000\" stroke-width=\"1.5\"/>\n",
            x, MAP_TOP + MAP_HEIGHT, x, MAP_TOP + MAP_HEIGHT + 12);
  }
  fputs("</g>\n", out);
}

void HtmlView::chain() {
  std::vector<ChainItem> items;
  const auto add_list = [&items](const std::vector<HandlerRecord>& handlers, bool beyond) {
    const size_t drawn = std::min<size_t>(handlers.size(), DRAWN_HANDLERS);
    for (size_t i = 0; i < drawn; ++i) items.push_back(ChainItem{ChainItem::HANDLER, &handlers[i], 0, nullptr, beyond});
    if (handlers.size() > drawn) items.push_back(ChainItem{ChainItem::MORE, nullptr, handlers.size() - drawn, nullptr, beyond});
  };
  add_list(image_.handlers, false);
  const size_t end_item = items.size();
  items.push_back(ChainItem{ChainItem::END, nullptr, 0, &image_.end, false});
  if (image_.has_beyond) {
    add_list(image_.beyond, true);
    items.push_back(ChainItem{ChainItem::END, nullptr, 0, &image_.beyond_end, true});
  }
  for (size_t k = 0; k < items.size(); ++k) {
    const ChainItem& item = items[k];
    if (item.kind == ChainItem::HANDLER) write_handler_box(out_, *item.handler, slot(k));
    if (item.kind == ChainItem::MORE) write_more_box(out_, item.more, slot(k));
    if (item.kind == ChainItem::END) write_end_box(out_, *item.end, slot(k));
    if (k + 1 < items.size()) write_link_arrow(out_, slot(k), slot(k + 1), sections_, item.beyond || k == end_item);
  }
  // A loop: the last handler of its list links back to the one at `index`
  // (or into the handlers not drawn).
  const auto loop_back = [this](const EndRecord& end, size_t first_item, size_t end_at) {
    if (end.reason != EndRecord::LOOP || end_at == first_item) return;
    const size_t target = first_item + std::min<size_t>(end.index, DRAWN_HANDLERS);
    write_loop_arrow(out_, slot(end_at - 1), slot(std::min(target, end_at - 1)), sections_);
  };
  loop_back(image_.end, 0, end_item);
  if (image_.has_beyond) loop_back(image_.beyond_end, end_item + 1, items.size() - 1);
}

void HtmlView::picture() {
  const size_t drawn = std::min<size_t>(image_.handlers.size(), DRAWN_HANDLERS + 1) +
                       (image_.has_beyond ? std::min<size_t>(image_.beyond.size(), DRAWN_HANDLERS + 1) + 1 : 0) + 1;
  const size_t rows = (drawn + BOXES_PER_ROW - 1) / BOXES_PER_ROW;
  const double height = CHAIN_TOP + static_cast<double>(rows) * ROW_HEIGHT;
  fprintf(out_,
          "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chain\" viewBox=\"0 0 %.0f %.0f\" width=\"%.0f\" "
          "height=\"%.0f\" role=\"img\" aria-label=\"the memory map and the driver chain\">\n<defs>"
          "<pattern id=\"hatch-%u\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
          "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#fff\"/>"
          "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#777\" stroke-width=\"2.5\"/></pattern>"
          "<marker id=\"arrow-%u\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
          "orient=\"auto-start-reverse\"><path d=\"M0 0L10 5L0 10z\" fill=\"#333\"/></marker>"
          "<marker id=\"loop-arrow-%u\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
          "orient=\"auto-start-reverse\"><path d=\"M0 0L10 5L0 10z\" fill=\"%s\"/></marker></defs>\n",
          WIDTH, height, WIDTH, height, sections_, sections_, sections_, LOOP_COLOUR);
  memory_map();
  fprintf(out_, "<text x=\"%.0f\" y=\"%.0f\" class=\"region\">the chain from the vector entry %s</text>\n", MAP_LEFT,
          CHAIN_TOP - 22, address_text(image_.vector.entry).text);
  chain();
  fputs("</svg>\n", out_);
}

void HtmlView::table(const SummaryRecord& summary) {
  fputs("<table class=\"handlers\">\n<thead><tr><th>#</th><th>handler</th><th>linear</th><th>units</th><th>total</th>"
        "<th class=\"owner\">owner</th><th class=\"owner\">kind</th></tr></thead>\n<tbody>\n",
        out_);
  const auto rows = [this](const std::vector<HandlerRecord>& handlers) {
    const size_t table_rows = std::min<size_t>(handlers.size(), TABLE_ROWS);
    for (size_t i = 0; i < table_rows; ++i) {
      const HandlerRecord& handler = handlers[i];
      fprintf(out_, "<tr%s><td>%lu</td><td>%s</td><td>%06lX</td><td>%u</td>", handler.beyond ? " class=\"beyond\"" : "",
              static_cast<unsigned long>(handler.position), address_text(handler.address).text,
              static_cast<unsigned long>(handler.linear), handler.units);
      if (handler.beyond) {
        fputs("<td>-</td>", out_);
      } else {
        fprintf(out_, "<td>%u</td>", handler.total);
      }
      fprintf(out_, "<td class=\"owner\">%s</td><td class=\"kind\">%s</td></tr>\n",
              html_text(owner_text(handler.owner).text).c_str(), look_of(handler.owner.kind).label);
    }
    if (handlers.size() == table_rows) return;
    // The rest as the same columns in one block of text: a browser lays
    // out tens of thousands of table rows slowly, and lines fast.
    fputs("<tr class=\"rest\"><td colspan=\"7\" class=\"what\"><pre>", out_);
    for (size_t i = table_rows; i < handlers.size(); ++i) {
      const HandlerRecord& handler = handlers[i];
      write_handler_columns(out_, handler);
      fprintf(out_, "%-8s  %s\n", html_text(owner_text(handler.owner).text).c_str(), look_of(handler.owner.kind).label);
    }
    fputs("</pre></td></tr>\n", out_);
  };
  const auto end_row = [this](const EndRecord& end) {
    fprintf(out_, "<tr class=\"end\"><td colspan=\"7\" class=\"what\">%s %s</td></tr>\n",
            end.beyond ? "beyond end:" : "end:", end_sentence(end).c_str());
  };
  rows(image_.handlers);
  end_row(image_.end);
  if (image_.has_beyond) {
    fprintf(out_, "<tr class=\"end\"><td colspan=\"7\" class=\"what\">beyond it, not counted:%s</td></tr>\n",
            image_.beyond.empty() ? " none" : "");
    rows(image_.beyond);
    end_row(image_.beyond_end);
  }
  const unsigned long counted = static_cast<unsigned long>(image_.handlers.size());
  fprintf(out_, "</tbody>\n</table>\n<p>%lu handler%s counted; total %u, exit status ", counted,
          counted == 1 ? "" : "s", summary.total);
  if (summary.status_known) {
    fprintf(out_, "%u.</p>\n", summary.status);
  } else {
    fputs("unknown (the total before the hole).</p>\n", out_);
  }
}

}  // namespace census_report
