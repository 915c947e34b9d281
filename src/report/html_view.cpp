/*
 * Collects one image's records and, when its summary comes, writes them as a section of an HTML
 * page: the answer, the memory drawings, the chain's boxes and the table. The record methods just
 * store into image_, which begin() and summary() clear. Sections wait in a temporary file because
 * the index that precedes them needs their results; finish() writes the top and copies them after
 * it. Without such a file they go straight out and the index follows. Ids built from section and
 * position tie boxes, ticks and rows together.
 */
#include "report/html_view.h"

#include <string.h>

#include <algorithm>

#include "report/address_text.h"
#include "report/html_page.h"
#include "report/html_text.h"
#include "report/quoting.h"
#include "report/text_sentences.h"
#include "report/view_sentences.h"

namespace census_report {

namespace {

namespace colour = page_colour;

// The memory drawn: linear 0 to FFFF:FFFF.
constexpr uint32_t SPACE = 0x10FFF0;
constexpr uint32_t HMA_BEGIN = 0x100000;
constexpr uint32_t HEADER_BYTES = 24;  // a header up to the end of its signature
constexpr double WIDTH = 1000;
constexpr double CHAR_WIDTH = 6.7;  // of the pictures' 11-pixel monospace
// The map leaves 20 pixels free on both sides of the 1000 wide picture: it runs from 20 to 980.
constexpr double MAP_LEFT = 20;
constexpr double MAP_WIDTH = 960;
constexpr double MAP_RIGHT = MAP_LEFT + MAP_WIDTH;
constexpr double MAP_TOP = 24;
constexpr double MAP_HEIGHT = 36;

// The band at driver scale: rows of MAP_WIDTH pixels, a block longer than
// CUT_WIDTH pixels drawn as its first and last CUT_SIDE pixels with a break
// between (its size said in words).
constexpr double BAND_TITLE = 130;
constexpr double BAND_TOP = 140;
// A row's 72 pixels hold the run's name at 12, the band from 16 to 44, the ticks down to 54 and
// their numbers at 65. A change to one of these heights has to leave room for the rest.
constexpr double BAND_PITCH = 72;
constexpr double BAND_HEIGHT = 28;
constexpr double BAND_LABEL = 12;  // a run's name, above its band
constexpr double BAND_BAR = 16;    // the band, from its row's top
constexpr double PATTERN_STRIP = 6;
constexpr double CUT_SIDE = 130;
constexpr double CUT_BREAK = 16;
// 2 * 130 + 16 = 276 pixels, which is 11,040 bytes at the 40 bytes a pixel the band's caption
// implies (320 bytes in 8 pixels). It also keeps a piece far narrower than a row of 960.
constexpr double CUT_WIDTH = 2 * CUT_SIDE + CUT_BREAK;
constexpr double RUN_GAP = 16;

// The chain: a row of boxes below a corridor, in which the links between
// rows and the loops run: a loop leaves its box at LOOP_OUT of the
// corridor below, its label at LOOP_LABEL, the links between rows at
// LINK_LANE, and a loop enters its target's row at LOOP_IN; it climbs in a
// lane left of the boxes.
constexpr double BOX_LEFT = 36;
// Five boxes and four gaps take 5 * 170 + 4 * 26 = 954 pixels; from BOX_LEFT that ends at 990,
// inside the 1000 of the picture. A wider box or a sixth per row would be clipped.
constexpr double BOX_WIDTH = 170;
constexpr double BOX_HEIGHT = 80;
constexpr double BOX_GAP = 26;
constexpr double CORRIDOR = 72;
constexpr double PITCH = BOX_HEIGHT + CORRIDOR;
constexpr double LOOP_OUT = 12;
constexpr double LOOP_LABEL = 30;
constexpr double LINK_LANE = 44;
constexpr double LOOP_IN = 58;
// Both lanes lie left of BOX_LEFT, and they differ so that a loop of the counted walk and one
// beyond the near miss do not run over each other.
constexpr double LOOP_LANES[] = {12, 24};  // the counted walk's, and the walk beyond a near miss
constexpr size_t BOXES_PER_ROW = 5;

// The table's rest, past TABLE_ROWS: blocks of lines of REST_LINE pixels.
constexpr size_t REST_BLOCK_LINES = 1000;
constexpr int REST_LINE = 16;

// A named range of linear addresses, with its end exclusive.
struct Region {
  uint32_t first;
  uint32_t end;  // one past
  const char* name;
};
// The ranges adjoin and rise, which region_of needs: it compares with the ends alone.
constexpr Region REGIONS[] = {
    {0x00000, 0xA0000, "conventional memory"}, {0xA0000, 0xC0000, "video"},
    {0xC0000, 0xF0000, "upper memory"},        {0xF0000, 0x100000, "ROM"},
    {0x100000, SPACE, "HMA"},
};

// Takes the first range whose end lies above the address: 9FFFFh is conventional memory, A0000h
// already video.
const char* region_of(uint32_t linear) {
  for (const Region& region : REGIONS) {
    if (linear < region.end) return region.name;
  }
  return "HMA";
}

// Scales linear 0 to SPACE onto x 20 to 980, about 1,160 bytes a pixel. A0000h, for example, comes
// to 20 + 960 * 655360 / 1114096, about 584.7.
double map_x(uint32_t linear) { return MAP_LEFT + MAP_WIDTH * static_cast<double>(linear) / SPACE; }

// Keeps 20h to 7Eh and shows anything else, a zero byte included, as a dot. The result can still
// be a markup character such as <, so callers pass it through html_text.
char printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

// Splits the signature end into three keys for the data-reason attribute. The null link is tested
// first, then the near miss; a loop and a hole keep the key end_reason_key gives them.
const char* end_reason_name(const EndRecord& end) {
  switch (end.reason) {
    case EndRecord::SIGNATURE: return end.null_link() ? "null_link" : end.near_miss.found ? "near_miss" : "signature";
    case EndRecord::LOOP:
    case EndRecord::NOT_IN_DUMP: break;
  }
  return end_reason_key(end.reason);
}

// "1 byte", "320 bytes", "12.5 KiB".
std::string size_text(uint32_t bytes) {
  char text[32];
  // The exact count is kept up to 10,239 bytes; 10,240 is the first to be rounded and reads 10.0
  // KiB.
  if (bytes < 10240) {
    snprintf(text, sizeof text, "%lu byte%s", static_cast<unsigned long>(bytes), bytes == 1 ? "" : "s");
  } else {
    snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
  }
  return text;
}

// The digits are a minimum, padded with zeros, not a limit: 1A0h at 6 digits gives 0001A0, while
// 10FFEFh at 5 digits still gives all six.
std::string hex(uint32_t value, int digits) {
  char text[16];
  snprintf(text, sizeof text, "%0*lX", digits, static_cast<unsigned long>(value));
  return text;
}

// Whose memory holds the header that ends the walk, as the listing says it:
// "(owner ALPHA)", "(owner HMA, wrapped)".
std::string end_owner(const EndRecord& end) {
  // The owner's text is escaped here, which makes the result, and the sentences built from it,
  // HTML that callers print as it is.
  return "(owner " + html_text(owner_text(end.owner).text) + (end.wrapped ? ", wrapped)" : ")");
}

// The end in one line, for the index and the picture's summary.
std::string end_sentence(const EndRecord& end) {
  char text[160];
  const AddressText address = address_text(end.address);
  switch (end.reason) {
    case EndRecord::SIGNATURE:
      // The null link is settled before the owner and address are put into words, since it is an
      // ordinary end of a chain and not a header that lacks the signature.
      if (end.null_link()) return "a null link, 0000:0000, ends the chain";
      snprintf(text, sizeof text, "%s %s does not carry the signature%s", address.text, end_owner(end).c_str(),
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

// Whether the end's i-th signature byte is one a near miss names.
bool differs(const EndRecord& end, int i) {
  // With a shifted signature no byte is marked: the whole text stands one place off, and a mark on
  // single bytes would say nothing.
  if (!end.near_miss.found || end.near_miss.shift != 0) return false;
  for (uint16_t k = 0; k < end.near_miss.differing; ++k) {
    // The near miss counts its offsets from the header's start and i counts from the signature's,
    // so SIGNATURE_OFFSET is added before they are compared.
    if (end.near_miss.offset[k] == census::SIGNATURE_OFFSET + i) return true;
  }
  return false;
}

// The end as the text listing says it, line for line, as HTML: the ten
// bytes and their text with the differing ones marked.
std::string end_html(const EndRecord& end) {
  std::string out = end.beyond ? "beyond end: " : "end: ";
  // A loop, a hole and a null link have no signature bytes to show and end with the one sentence.
  // The longer form below contains line breaks, which show because the styles of both places that
  // print it set white-space to pre-wrap.
  if (end.reason != EndRecord::SIGNATURE || end.null_link()) return out + end_sentence(end);
  out += std::string(address_text(end.address).text) + " " + end_owner(end) + " does not carry the signature:\n     ";
  char text[64];
  for (int i = 0; i < static_cast<int>(census::SIGNATURE_LENGTH); ++i) {
    snprintf(text, sizeof text, "%02X", end.bytes[i]);
    out += differs(end, i) ? std::string("<mark class=\"differs\">") + text + "</mark> " : std::string(text) + " ";
  }
  out += "\"";
  for (int i = 0; i < static_cast<int>(census::SIGNATURE_LENGTH); ++i) {
    // html_text takes a text that ends in zero, so the one character gets its own terminator;
    // printable has already turned a zero byte into a dot, so no byte drops out of the ten.
    const char character[2] = {printable(end.bytes[i]), 0};
    const std::string shown = html_text(character);
    out += differs(end, i) ? "<mark class=\"differs\">" + shown + "</mark>" : shown;
  }
  out += std::string("\" is not \"") + census::DRIVER_SIGNATURE + "\"";
  const NearMiss& miss = end.near_miss;
  if (!miss.found) return out;
  out += "\nnear miss: ";
  // A shift is told by the place where the signature stands, and the list of differing bytes below
  // is passed over.
  if (miss.shift != 0) {
    snprintf(text, sizeof text, "the signature stands at byte %d, %s", census::SIGNATURE_OFFSET + miss.shift,
             miss.shift < 0 ? "one byte early" : "one byte late");
    return out + text;
  }
  for (uint16_t i = 0; i < miss.differing; ++i) {
    snprintf(text, sizeof text, "%sbyte %u is %02X, not %02X", i == 0 ? "" : "; ", miss.offset[i], miss.byte[i],
             signature_byte(miss.offset[i]));
    out += text;
  }
  return out;
}

// An owner in words: "ALPHA, a program".
std::string owner_words(const Owner& owner) {
  // An owner shown as ALPHA of the kind PROGRAM gives ALPHA (program); the name is escaped, the
  // label comes from the table of looks.
  return html_text(owner_text(owner).text) + " (" + kind_look(owner.kind).label + ")";
}

// Builds ids such as box-2-17 and row-2-b3. The section number keeps the images on one page apart,
// and the b keeps a handler beyond the near miss apart from a counted one at the same position.
// Links and their targets must both come from here.
std::string handler_id(unsigned section, const HandlerRecord& handler, const char* what) {
  return std::string(what) + "-" + std::to_string(section) + "-" + (handler.beyond ? "b" : "") +
         std::to_string(handler.position);
}

// The class names are a contract with chain() and table(): svg.past-print and tr.rest vanish in
// print, and those methods write a print-only line that says what was left out.
constexpr char PAGE_STYLE[] =
    "svg text{font-family:monospace;font-size:11px}"
    "svg .region{font-family:sans-serif}"
    "svg a.tick:hover line{stroke-width:3}"
    "figure{margin:0}"
    "figcaption{margin:.4em 0;color:#555555}"
    "p.chain-heading{margin:.8em 0 0;font-size:13px}"
    "table.handlers td.owner,table.handlers th.owner,table.handlers td.kind,table.handlers td.what{text-align:left}"
    "table.handlers tr.beyond td{color:#555555;font-style:italic}"
    "table.handlers tr.end td{background:#f3f3f3;white-space:pre-wrap}"
    // Laid out only when in view (a page of 40,000 handlers opens in half
    // the time), each block as tall as its lines meanwhile.
    "tr.rest pre{margin:0;font-size:13px;line-height:16px;content-visibility:auto;"
    "contain-intrinsic-size:auto 16000px}"
    "table.handlers span.wrapped{color:#b3261e}"
    "table.index td,table.index th{text-align:left}"
    // Read aloud, not shown: the comma between the total and the status.
    ".answer .apart{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%)}"
    "table.index tr.unreadable td{color:#b3261e}"
    "section.unreadable p{font-family:monospace}"
    "@media print{svg.past-print,tr.rest{display:none}}";

// The style holds 16px and 16000px as literal text, which the compiler cannot check against the
// constants. Whoever changes either constant is stopped here and has to change the text as well.
static_assert(REST_BLOCK_LINES * REST_LINE == 16000, "the style gives each block of the rest its height");

// One box of the chain: a handler, the end, or the note of handlers not
// drawn.
struct ChainItem {
  // The kind says which members count: handler for HANDLER, more for MORE, end for END. The
  // pointers lead into image_, so an item must not outlive the section being written.
  enum Kind { HANDLER, MORE, END } kind;
  const HandlerRecord* handler;
  size_t more;
  const EndRecord* end;
  bool beyond;
};

struct Slot {
  double x;
  double y;
};
// The top left corner of box k, row by row. Box 7 is row 1, column 2: x = 36 + 2 * 196 = 428 and y
// = 152 + 72 = 224. The corridor comes first in each row, hence the 72.
Slot slot(size_t k) {
  const size_t row = k / BOXES_PER_ROW, column = k % BOXES_PER_ROW;
  return Slot{BOX_LEFT + static_cast<double>(column) * (BOX_WIDTH + BOX_GAP), static_cast<double>(row) * PITCH + CORRIDOR};
}
double corridor_below(Slot box) { return box.y + BOX_HEIGHT; }

// A line of the chain, in the chain's coordinates: drawn in each row's SVG
// it passes through (the SVG's viewport clips the rest).
struct Stroke {
  // The extent from top to bottom must cover the whole drawing, label included, because chain()
  // leaves a stroke out of the rows this range does not touch.
  double top;
  double bottom;
  std::string svg;
};

Stroke link_stroke(Slot from, Slot to, bool dashed) {
  const char* dash = dashed ? " stroke-dasharray=\"6 4\"" : "";
  char text[400];
  // Boxes of one row get their y from the same calculation, so comparing the two doubles for
  // equality is exact.
  if (to.y == from.y) {
    const double y = from.y + BOX_HEIGHT / 2;
    snprintf(text, sizeof text,
             "<path class=\"link\" d=\"M%.1f %.1fH%.1f\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1.5\" "
             "marker-end=\"url(#arrow)\"%s/>\n",
             from.x + BOX_WIDTH, y, to.x, dash);
    return Stroke{y, y, text};
  }
  // To the next row the line goes down into the corridor, along the lane and down again. From box
  // 4 to box 5 it leaves at 905,152, turns at y = 196, runs left to x = 121 and enters at y = 224.
  const double lane = corridor_below(from) + LINK_LANE;
  snprintf(text, sizeof text,
           "<path class=\"link\" d=\"M%.1f %.1fV%.1fH%.1fV%.1f\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1.5\" "
           "marker-end=\"url(#arrow)\"%s/>\n",
           from.x + BOX_WIDTH / 2, from.y + BOX_HEIGHT, lane, to.x + BOX_WIDTH / 2, to.y, dash);
  return Stroke{from.y + BOX_HEIGHT, to.y, text};
}

// The loop's closing link, around the boxes: down from the last box into
// the corridor below it, left to the lane, up to the corridor above the
// box it returns to, and down onto that box.  Without that box (it lies
// among the handlers not drawn), a hook back onto the note of them.
Stroke loop_stroke(Slot from, const Slot* to, double lane, const std::string& target, const std::string& label,
                   size_t column) {
  char text[600];
  const double out = corridor_below(from) + LOOP_OUT;
  double top;
  // Where the target is drawn, the path climbs through a lane left of the boxes, so it crosses
  // none of the rows between. Otherwise the last box before the end is the note of handlers not
  // drawn, and the hook goes 12 pixels down, 40 right and back up into that same box.
  if (to != nullptr) {
    snprintf(text, sizeof text,
             "<path class=\"loop\" data-target=\"%s\" d=\"M%.1f %.1fV%.1fH%.1fV%.1fH%.1fV%.1f\" fill=\"none\" "
             "stroke=\"%s\" stroke-width=\"2.5\" marker-end=\"url(#loop-arrow)\"/>\n",
             target.c_str(), from.x + 20, from.y + BOX_HEIGHT, out, lane, to->y - CORRIDOR + LOOP_IN, to->x + 20, to->y,
             colour::LOOP);
    // The highest point of the path is its run through the corridor above the target, not the
    // target's edge; a lower value here would lose that run in the row's picture.
    top = to->y - CORRIDOR + LOOP_IN;
  } else {
    snprintf(text, sizeof text,
             "<path class=\"loop\" data-target=\"%s\" d=\"M%.1f %.1fV%.1fH%.1fV%.1f\" fill=\"none\" stroke=\"%s\" "
             "stroke-width=\"2.5\" marker-end=\"url(#loop-arrow)\"/>\n",
             target.c_str(), from.x + 20, from.y + BOX_HEIGHT, out, from.x + 60, from.y + BOX_HEIGHT, colour::LOOP);
    top = from.y + BOX_HEIGHT;
  }
  std::string svg = text;
  // Beside its start; left of it under the last box of a row, whose link
  // to the next row runs down from its middle.
  const bool right = column + 1 < BOXES_PER_ROW;
  snprintf(text, sizeof text, "<text class=\"loop-label\" x=\"%.1f\" y=\"%.1f\" fill=\"%s\" text-anchor=\"%s\">%s</text>\n",
           right ? from.x + 28 : from.x + 14, corridor_below(from) + LOOP_LABEL, colour::LOOP, right ? "start" : "end",
           label.c_str());
  svg += text;
  // The label's baseline lies below the path's lowest run, 30 against 12 pixels under the box, so
  // the label with 4 pixels to spare sets the bottom.
  return Stroke{top, corridor_below(from) + LOOP_LABEL + 4, svg};
}

// Draws the box at its slot with the facts repeated in the title, which is what a screen reader
// gets. The id made with the word box is the target of the table's link back to the picture.
void write_handler_box(FILE* out, unsigned section, const HandlerRecord& handler, Slot at) {
  const KindLook& look = kind_look(handler.owner.kind);
  const AddressText address = address_text(handler.address);
  const std::string owner = html_text(owner_text(handler.owner).text);
  // The strings built inside the arguments live until the fprintf has returned, so their c_str()
  // pointers hold for the call; kept in a variable past this statement they would dangle.
  fprintf(out,
          "<g class=\"handler%s\" id=\"%s\" data-position=\"%lu\" data-address=\"%s\" data-owner-kind=\"%s\" "
          "role=\"img\"><title>handler #%lu at %s, linear %06lX%s: %u units, %s; owner %s, %s</title>",
          handler.beyond ? " beyond" : "", handler_id(section, handler, "box").c_str(),
          static_cast<unsigned long>(handler.position), address.text, look.css,
          static_cast<unsigned long>(handler.position), address.text, static_cast<unsigned long>(handler.linear),
          handler.wrapped ? " (read wrapped, 1 MiB lower: A20 off)" : "", handler.units,
          handler.beyond ? "beyond the near miss, not counted" : ("running total " + std::to_string(handler.total)).c_str(),
          owner.c_str(), look.label);
  fprintf(out,
          "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\" rx=\"4\" fill=\"%s\" stroke=\"%s\"%s/>"
          "<rect x=\"%.1f\" y=\"%.1f\" width=\"10\" height=\"%.0f\" fill=\"url(#kind-%s)\"/>"
          "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"14\" fill=\"%s\"/>"
          "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" font-weight=\"bold\" text-anchor=\"middle\">%c</text>",
          at.x, at.y, BOX_WIDTH, BOX_HEIGHT, look.tint, colour::RULE, handler.beyond ? " stroke-dasharray=\"6 4\"" : "",
          at.x, at.y, BOX_HEIGHT, look.css, at.x + BOX_WIDTH - 18, at.y + 5, look.colour, at.x + BOX_WIDTH - 11,
          at.y + 16, look.ink, look.letter);
  const double x = at.x + 16;
  fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">#%lu  %s</text>", x, at.y + 16, colour::INK,
          static_cast<unsigned long>(handler.position), address.text);
  fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">linear %06lX%s</text>", x, at.y + 32, colour::INK,
          static_cast<unsigned long>(handler.linear), handler.wrapped ? ", wrapped" : "");
  // A handler beyond the near miss has units but no part in the sum, so it shows no total.
  if (handler.beyond) {
    fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">units %u, not counted</text>", x, at.y + 48, colour::INK,
            handler.units);
  } else {
    fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">units %u  total %u</text>", x, at.y + 48, colour::INK,
            handler.units, handler.total);
  }
  fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">%s</text></g>\n", x, at.y + 66, colour::INK, owner.c_str());
}

// Stands for the handlers past DRAWN_HANDLERS with their number, in the place of one box, so that
// a chain of thousands keeps a picture of bounded size.
void write_more_box(FILE* out, size_t more, Slot at) {
  fprintf(out,
          "<g class=\"more\" data-count=\"%lu\" role=\"img\"><title>%lu more handlers, not drawn: the table lists "
          "them</title><rect x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\" rx=\"4\" fill=\"#fafafa\" "
          "stroke=\"%s\" stroke-dasharray=\"2 3\"/><text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">%lu more handlers,</text>"
          "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">listed in the table</text></g>\n",
          static_cast<unsigned long>(more), static_cast<unsigned long>(more), at.x, at.y, BOX_WIDTH, BOX_HEIGHT,
          colour::RULE, at.x + 12, at.y + 32, colour::INK, static_cast<unsigned long>(more), at.x + 12, at.y + 48,
          colour::INK);
}

// The box shares the wording of end_sentence in its title and draws the short form inside. The
// border tells the cases apart: loop colour for a loop, warning colour for memory the dump lacks,
// plain ink for the rest.
void write_end_box(FILE* out, const EndRecord& end, Slot at) {
  const bool warning = end.reason == EndRecord::NOT_IN_DUMP;
  const char* stroke = end.reason == EndRecord::LOOP ? colour::LOOP : warning ? colour::WARNING : colour::INK;
  const AddressText address = address_text(end.address);
  fprintf(out,
          "<g class=\"end\" data-reason=\"%s\" data-address=\"%s\" role=\"img\"><title>%s%s</title>"
          "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\" rx=\"4\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"2\"%s/>",
          end_reason_name(end), address.text, end.beyond ? "beyond end: " : "end: ", end_sentence(end).c_str(), at.x,
          at.y, BOX_WIDTH, BOX_HEIGHT, warning ? colour::WARNING_TINT : colour::BACKGROUND, stroke,
          end.beyond ? " stroke-dasharray=\"6 4\"" : "");
  const double x = at.x + 10;
  fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\"><tspan font-weight=\"bold\">%s</tspan>", x, at.y + 16,
          colour::INK, end.beyond ? "beyond end:" : "end:");
  // An owner is named just for a header that was read and lacks the signature; a null link, a loop
  // and a hole go without one.
  if (end.reason == EndRecord::SIGNATURE && !end.null_link()) {
    fprintf(out, " owner %s%s", html_text(owner_text(end.owner).text).c_str(), end.wrapped ? ", wrapped" : "");
  }
  fputs("</text>", out);
  switch (end.reason) {
    case EndRecord::SIGNATURE:
      if (end.null_link()) {
        fprintf(out,
                "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">a null link,</text><text x=\"%.1f\" y=\"%.1f\" "
                "fill=\"%s\">0000:0000</text>",
                x, at.y + 34, colour::INK, x, at.y + 50, colour::INK);
        break;
      }
      fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">%s no signature</text>", x, at.y + 30, colour::INK,
              address.text);
      // The ten bytes in two rows of five, then as text; a near miss
      // marks the bytes that differ from the signature.
      for (int row = 0; row < 2; ++row) {
        fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">", x, at.y + 45 + 13 * row, colour::INK);
        // Row 0 takes bytes 0 to 4 and row 1 bytes 5 to 9. The i % 5 == 4 test drops the space
        // after the last byte of a row.
        for (int i = row * 5; i < row * 5 + 5; ++i) {
          fprintf(out, "<tspan%s>%02X</tspan>%s",
                  differs(end, i) ? " fill=\"#b3261e\" font-weight=\"bold\" text-decoration=\"underline\"" : "",
                  end.bytes[i], i % 5 == 4 ? "" : " ");
        }
        fputs("</text>", out);
      }
      {
        // The braces around this string end its life before the next case label; without them the
        // switch would jump past its initialisation, which C++ rejects.
        std::string text;
        for (uint8_t byte : end.bytes) text += printable(byte);
        fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">\"%s\"</text>", x, at.y + 72, colour::INK,
                html_text(text.c_str()).c_str());
      }
      if (end.near_miss.found) {
        // The quoted text to the left takes 12 characters of 6.7 pixels, about 80, so an offset of
        // 94 clears it.
        fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" font-weight=\"bold\">%s</text>", x + 94, at.y + 72,
                colour::WARNING,
                end.near_miss.shift < 0 ? "1 byte early" : end.near_miss.shift > 0 ? "1 byte late" : "near miss");
      }
      break;
    case EndRecord::LOOP:
      fprintf(out,
              "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">a loop: back to</text><text x=\"%.1f\" y=\"%.1f\" "
              "fill=\"%s\">#%lu  %s</text>",
              x, at.y + 34, colour::LOOP, x, at.y + 50, colour::LOOP, static_cast<unsigned long>(end.index),
              address.text);
      break;
    case EndRecord::NOT_IN_DUMP:
      fprintf(out,
              "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">&#9888; not in the dump:</text><text x=\"%.1f\" y=\"%.1f\" "
              "fill=\"%s\">%s %s</text><text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">linear %06lX</text>",
              x, at.y + 34, colour::WARNING, x, at.y + 50, colour::INK, end.vector_entry ? "entry" : "header",
              address.text, x, at.y + 66, colour::INK, static_cast<unsigned long>(end.linear));
      break;
  }
  fputs("</g>\n", out);
}

// A stretch of the band at driver scale: an arena block (its header
// paragraph included), or the place of handlers outside every block.
struct Piece {
  // The fields up to block are given when the piece is made; row, x, width and cut stay at their
  // defaults until memory_map() lays the band out, and piece_x must not be used before that.
  uint32_t first;
  uint32_t end;  // one past
  OwnerKind kind;
  std::string name;   // HTML
  std::string title;  // HTML
  bool block;
  unsigned row = 0;
  double x = 0;
  double width = 0;
  bool cut = false;
};

// A place of handlers outside every block is drawn at least 4 pixels wide,
// so that it shows.
double piece_width(const Piece& piece, bool& cut) {
  // At 40 bytes a pixel a block of 320 bytes is 8 pixels wide. One of 20,000 bytes would take 500,
  // more than 276, so it is cut to 276. A tiny block still gets 1 pixel.
  const double width = static_cast<double>(piece.end - piece.first) / HtmlView::BYTES_PER_PIXEL;
  cut = width > CUT_WIDTH;
  return cut ? CUT_WIDTH : std::max(piece.block ? 1.0 : 4.0, width);
}

// Where `linear` stands in its piece.
double piece_x(const Piece& piece, uint32_t linear) {
  // In a cut piece both ends keep the true scale. With 20,000 bytes drawn as 276 pixels, an
  // address 100 pixels from the start stands at 100, one 100 pixels from the end at 176, and
  // whatever lies between is gathered at 138, the middle of the break.
  const double from_first = static_cast<double>(linear - piece.first) / HtmlView::BYTES_PER_PIXEL;
  if (!piece.cut) return piece.x + std::min(from_first, piece.width);
  const double to_end = static_cast<double>(piece.end - linear) / HtmlView::BYTES_PER_PIXEL;
  if (from_first < CUT_SIDE) return piece.x + from_first;
  if (to_end <= CUT_SIDE) return piece.x + piece.width - to_end;
  return piece.x + CUT_SIDE + CUT_BREAK / 2;
}

double band_row_top(unsigned row) { return BAND_TOP + row * BAND_PITCH; }

}  // namespace

HtmlView::HtmlView(FILE* out) : out_(out) {}

// The sections are kept in a file of their own until finish() has written
// the index; without one, they go straight to the page.
void HtmlView::open_body() {
  // body_ also tells the state: null before the first section, out_ when sections go straight to
  // the page, else the temporary file. Whatever writes a section calls this first.
  if (body_ != nullptr) return;
  body_ = tmpfile();
  if (body_ == nullptr) {
    body_ = out_;
    // Sections are about to go straight out, so the head and legend have to be written now; their
    // patterns are needed by the first picture.
    page_top();
  }
}

// The head, the heading and the legend: before the index when the
// sections could be kept aside, else before the first section (the index
// then follows them).
void HtmlView::page_top() {
  if (top_written_) return;
  write_page_head(out_, "census-report: the driver chain", PAGE_STYLE);
  fputs("<h1>census-report: the driver chain</h1>\n", out_);
  // A null body_ passes this test too: with no image reported the index is still written, and says
  // so.
  if (body_ != out_) write_index();
  write_legend(out_);
  top_written_ = true;
}

// The names and ends in the rows were escaped when the rows were made and are printed as they are.
// The links lead to the image-N ids that section() and unreadable() give their sections.
void HtmlView::write_index() {
  if (index_.empty()) {
    fputs("<p>No image was reported.</p>\n", out_);
    return;
  }
  fputs("<table class=\"index\">\n<caption>the images</caption>\n<thead><tr><th>image</th><th>total</th><th>exit "
        "status</th><th>end</th><th>warnings</th></tr></thead>\n<tbody>\n",
        out_);
  for (const IndexRow& row : index_) {
    fprintf(out_, "<tr%s><td><a href=\"#image-%u\">%s</a></td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n",
            row.read ? "" : " class=\"unreadable\"", row.section, row.name.empty() ? "(unnamed)" : row.name.c_str(),
            row.total.c_str(), row.status.c_str(), row.end.c_str(), row.read ? std::to_string(row.warnings).c_str() : "");
  }
  fputs("</tbody>\n</table>\n", out_);
}

// Closes the temporary file, which tmpfile removes on closing. When body_ is out_ the stream is
// the caller's and stays open.
HtmlView::~HtmlView() {
  if (body_ != nullptr && body_ != out_) fclose(body_);
}

// Starts from an empty store, so that nothing of an earlier image, such as one whose summary did
// not come, gets into this one.
void HtmlView::begin(const ImageRecord& image) {
  image_ = Image{};
  image_.name = image.label.name;
  image_.format = image.label.format;
  image_.cpu = image.label.cpu;
  image_.record = image;
}

void HtmlView::vector(const VectorRecord& vector) { image_.vector = vector; }

// Keeps the two walks in lists of their own, in order of arrival. chain() uses an end's index as a
// place in these lists, so the records have to come in the order of the walk.
void HtmlView::handler(const HandlerRecord& handler) {
  (handler.beyond ? image_.beyond : image_.handlers).push_back(handler);
}

// The end beyond a near miss is kept beside the counted one; has_beyond is what later makes the
// answer, the picture and the table show the second walk, even if its list is empty.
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

// Must be the last record of an image: the section is written from what has been stored up to
// here, and the store is then emptied.
void HtmlView::summary(const SummaryRecord& summary) {
  section(summary);
  image_ = Image{};
}

// Needs no begin() and leaves the stored image alone. It takes a section number like any other
// image, so the index can link to it, and the problem goes into the index column that otherwise
// holds the end.
void HtmlView::unreadable(const char* name, const char* problem, bool refused) {
  open_body();
  ++sections_;
  const std::string shown_name = html_text(name), shown_problem = html_text(problem);
  fprintf(body_,
          "<section class=\"image unreadable\" id=\"image-%u\">\n<h2>%s</h2>\n<p class=\"warning\">&#9888; this "
          "image %s: %s</p>\n</section>\n",
          sections_, shown_name.c_str(), refused ? "is refused" : "cannot be read", shown_problem.c_str());
  index_.push_back(
      IndexRow{sections_, shown_name, false, "", "", (refused ? "refused: " : "cannot be read: ") + shown_problem, 0});
}

// Completes the page according to where the sections went: the index after them if they went
// straight out, the top alone if there were none, else the top and then the copied sections. The
// result speaks of reading the sections back; failed writes to out_ show in that stream's own
// error flag.
bool HtmlView::finish() {
  bool copied = true;
  if (body_ == out_) {
    write_index();
  } else if (body_ == nullptr) {
    page_top();
  } else {
    page_top();
    // A stream just written must be flushed or repositioned before it is read. An error here skips
    // the copy, but the page is still closed with its end tags.
    copied = fflush(body_) == 0 && !ferror(body_) && fseek(body_, 0, SEEK_SET) == 0;
    char buffer[1 << 15];
    size_t got;
    while (copied && (got = fread(buffer, 1, sizeof buffer, body_)) > 0) {
      if (fwrite(buffer, 1, got, out_) != got) break;
    }
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart after the loop.
    copied = copied && !ferror(body_);
  }
  fputs("</body>\n</html>\n", out_);
  return copied;
}

// Reads the stored image, so it has to run before summary() clears it. answer() prints these lines
// without escaping them, so text added here must be fit for HTML already.
std::vector<std::string> HtmlView::warnings(const SummaryRecord& summary) const {
  std::vector<std::string> lines;
  char text[200];
  // Looks at the counted walk's end; a hole met beyond a near miss does not change the total and
  // gives no warning here.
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
    // The program is named by the lister's own name from the finding, KVRLIST or KVRDUMP, since it
    // was that program that received the memory.
    if (finding.kind == FindingKind::LISTER) where = std::string("the memory DOS gave ") + finding.lister + " when it started";
    lines.push_back("handler " + std::to_string(finding.handler) + " at " + address_text(finding.address).text +
                    " lies in " + where +
                    ": the program that hooked the vector ended without unhooking it; run CENSUS or KVRDUMP first, "
                    "on the batch file's line right after the program that may have left it: they leave more of "
                    "that memory as it was");
  }
  // For vector 21h this adds nothing; for 100h, past the table's last vector FFh, it explains why
  // no dangling handler is reported. When the entry itself is not in the dump, the warning about
  // the hole stands alone.
  if (image_.vector.entry_held && !hooked_through_dos(image_.vector.number)) {
    lines.push_back("the vector's entry lies outside the vector table, where no program hooks it through DOS: no "
                    "handler is taken as left dangling");
  }
  if (!summary.arena.found) lines.push_back("no DOS memory arena found: no owners");
  // An arena header the dump lacks is kept apart from a damaged one: in the first case the owners
  // are unknown, in the second the chain of blocks is broken there.
  if (summary.arena.damage == ArenaDamage::NOT_IN_DUMP) {
    snprintf(text, sizeof text, "the dump does not hold the DOS memory block at %04Xh: owners past it unknown",
             summary.arena.damaged_block);
    lines.push_back(text);
  } else if (summary.arena.damage != ArenaDamage::NONE) {
    snprintf(text, sizeof text, "the DOS memory arena is damaged at %04Xh (%s): owners only up to that block",
             summary.arena.damaged_block, damage_text(summary.arena.damage));
    lines.push_back(text);
  }
  return lines;
}

// open_body() comes first because it sets body_, and the number is raised before anything is
// written because the ids of this section's boxes, rows and caption are built from it.
void HtmlView::section(const SummaryRecord& summary) {
  open_body();
  ++sections_;
  FILE* out = body_;
  fprintf(out, "<section class=\"image\" id=\"image-%u\">\n<h2>", sections_);
  std::string name;
  // Without a name the heading has just the vector, and the index puts (unnamed) in its place so
  // that the link still has a text to click.
  if (!image_.name.empty()) {
    name = html_text(image_.name.c_str());
    fprintf(out, "%s (%s", name.c_str(), html_text(image_.format.c_str()).c_str());
    if (image_.cpu.recorded()) fprintf(out, "; %s", cpu_heading(image_.cpu).c_str());
    fputs(")", out);
  }
  fprintf(out, " vector %Xh</h2>\n", image_.vector.number);
  // Made once and used twice, so the list in the answer and the count in the index agree.
  const std::vector<std::string> lines = warnings(summary);
  answer(summary, lines);
  IndexRow row{sections_, name, true, std::to_string(summary.total),
               summary.status_known ? std::to_string(summary.status) : "unknown",
               (image_.end.beyond ? "beyond end: " : "end: ") + end_sentence(image_.end), lines.size()};
  // The row was built with the bare number; a walk that met a hole gets the same qualification
  // here as in the answer.
  if (!summary.status_known) row.total += " before the hole";
  index_.push_back(row);

  // The caption admits to drawing fewer handlers than were counted when the list is longer than
  // DRAWN_HANDLERS; the same limit holds in memory_map() and chain().
  const size_t drawn = std::min<size_t>(image_.handlers.size(), DRAWN_HANDLERS);
  // The caption's id, summary-N, is what the memory map's aria-describedby refers to, so the two
  // must be built from the same section number.
  fprintf(out,
          "<figure class=\"picture\">\n<figcaption id=\"summary-%u\">The picture: the memory from 0 to 10FFEFh to "
          "scale with %lu block%s of the DOS arena, then at %u bytes a pixel; then the chain from the vector entry %s, "
          "%lu handler%s counted%s, ending: %s.</figcaption>\n",
          sections_, static_cast<unsigned long>(image_.blocks.size()), image_.blocks.size() == 1 ? "" : "s",
          BYTES_PER_PIXEL, address_text(image_.vector.entry).text,
          static_cast<unsigned long>(image_.handlers.size()), image_.handlers.size() == 1 ? "" : "s",
          drawn < image_.handlers.size() ? (", the first " + std::to_string(drawn) + " drawn").c_str() : "",
          end_sentence(image_.end).c_str());
  memory_map();
  fprintf(out, "<p class=\"chain-heading\">the chain from the vector entry %s</p>\n",
          address_text(image_.vector.entry).text);
  chain();
  fputs("</figure>\n", out);
  table(summary);
  fputs("</section>\n", out);
}

// Puts the result ahead of the pictures: total, status, how the walk ended, then notes and
// warnings. The comma in the span named apart is out of sight but read aloud, so total and status
// do not run together.
void HtmlView::answer(const SummaryRecord& summary, const std::vector<std::string>& lines) {
  FILE* out = body_;
  fprintf(out, "<div class=\"answer\">\n<p class=\"total\"><span class=\"sum\">total %u%s</span><span class=\"apart\">, </span>", summary.total,
          summary.status_known ? "" : " before the hole");
  if (summary.status_known) {
    fprintf(out, "<span class=\"status\">exit status %u</span></p>\n", summary.status);
  } else {
    fputs("<span class=\"status\">exit status unknown</span></p>\n", out);
  }
  fprintf(out, "<p class=\"end\" data-reason=\"%s\">%s</p>\n", end_reason_name(image_.end), end_html(image_.end).c_str());
  if (image_.has_beyond) {
    fprintf(out, "<p class=\"end beyond\">beyond it, not counted: %lu handler%s; %s</p>\n",
            static_cast<unsigned long>(image_.beyond.size()), image_.beyond.size() == 1 ? "" : "s",
            end_html(image_.beyond_end).c_str());
  }
  std::vector<std::string> notes;
  for (const NoteText& note : image_notes(image_.record)) {
    // Empty notes are dropped before the list is opened, otherwise a list without entries could be
    // written.
    if (note.text[0] != '\0') notes.push_back(html_text(note.text));
  }
  if (!notes.empty() || !lines.empty()) {
    fputs("<ul class=\"warnings\">\n", out);
    for (const std::string& note : notes) fprintf(out, "<li class=\"note\">note: %s</li>\n", note.c_str());
    for (const std::string& line : lines) fprintf(out, "<li class=\"warning\">&#9888; warning: %s</li>\n", line.c_str());
    fputs("</ul>\n", out);
  }
  fputs("</div>\n", out);
}

// Draws memory twice in one SVG from the same pieces: to scale across one bar, then enlarged in
// rows with a tick for each drawn handler. The pieces are gathered and sorted, then laid out,
// which fixes the height the opening tag needs, and written last.
void HtmlView::memory_map() {
  FILE* out = body_;
  // The band's pieces: the arena's blocks, and where drawn handlers lie
  // outside every block, the place of each run of them.
  std::vector<Piece> pieces;
  for (const BlockRecord& block : image_.blocks) {
    const std::string owner = owner_words(block.owner);
    // A block's data begin one paragraph after its header, so 16 bytes are taken off the start and
    // added to the size. Block 1234h has data from 12350h and is drawn from 12340h.
    pieces.push_back(Piece{block.begin - 16, block.end, block.owner.kind, html_text(owner_text(block.owner).text),
                           "block " + hex(block.paragraph, 4) + "h, " + owner + ", " + hex(block.begin - 16, 6) + "h-" +
                               hex(block.end - 1, 6) + "h, " + size_text(block.end - block.begin + 16),
                           true});
  }
  // Both searches below are binary and depend on this order.
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.first < b.first; });
  // Finds the last piece that starts at or below the address and checks that the address lies
  // before its end. It looks at pieces as they are when called, so after the places are added it
  // finds those too; pointers it returned earlier are void by then.
  const auto piece_of = [&pieces](uint32_t linear) -> const Piece* {
    auto after = std::upper_bound(pieces.begin(), pieces.end(), linear,
                                  [](uint32_t at, const Piece& piece) { return at < piece.first; });
    if (after == pieces.begin()) return nullptr;
    --after;
    return linear < after->end ? &*after : nullptr;
  };
  // Pointers to the handlers that get a tick, at most DRAWN_HANDLERS from either walk. They stay
  // good because the lists in image_ do not change while the section is written.
  std::vector<const HandlerRecord*> drawn;
  for (const std::vector<HandlerRecord>* list : {&image_.handlers, &image_.beyond}) {
    for (size_t i = 0; i < std::min<size_t>(list->size(), DRAWN_HANDLERS); ++i) drawn.push_back(&(*list)[i]);
  }
  {
    std::vector<uint32_t> outside;
    for (const HandlerRecord* handler : drawn) {
      if (piece_of(handler->linear) == nullptr) outside.push_back(handler->linear);
    }
    std::sort(outside.begin(), outside.end());
    // The first block past `linear`, where a place must end.
    const auto next_block = [&pieces](uint32_t linear) {
      // At this stage pieces holds blocks alone; the places are gathered in a vector of their own
      // so that they cannot stop one another here.
      auto next = std::upper_bound(pieces.begin(), pieces.end(), linear,
                                   [](uint32_t at, const Piece& piece) { return at < piece.first; });
      return next == pieces.end() ? SPACE : next->first;
    };
    // Handlers in the HMA show the whole HMA; any other place is a run of
    // handlers' headers.
    std::vector<Piece> places;
    bool in_hma = false;
    for (uint32_t linear : outside) {
      if (linear >= HMA_BEGIN) {
        in_hma = true;
        continue;
      }
      // The start is rounded down to a paragraph and the end is the first of header end, HMA and
      // next block. A handler at 00A25h outside the blocks gives 00A20h to 00A3Dh, as A25h + 18h =
      // A3Dh.
      const uint32_t first = linear & ~uint32_t{15};
      const uint32_t end = std::min<uint32_t>({linear + HEADER_BYTES, HMA_BEGIN, next_block(linear)});
      // Joins a handler to the place before it when the gap is at most 320 bytes and no block
      // starts between them. After a place that ends at 00A3Dh, a handler at 00B00h still joins,
      // since the limit is 00B7Dh, and moves the end to 00B18h.
      if (!places.empty() && first <= places.back().end + 320 && next_block(places.back().first) > linear) {
        places.back().end = std::max(places.back().end, end);
        continue;
      }
      places.push_back(Piece{first, end, OwnerKind::OUTSIDE, "outside", "", false});
    }
    // The titles wait until here because joining can still move a place's end.
    for (Piece& place : places) {
      place.title = "outside every block: " + hex(place.first, 6) + "h-" + hex(place.end - 1, 6) + "h, where handlers lie";
    }
    if (in_hma) {
      places.push_back(Piece{HMA_BEGIN, SPACE, OwnerKind::HMA, "HMA", "the HMA, 100000h-10FFEFh, where handlers lie", false});
    }
    // Inserting puts the places behind the blocks, so the order has to be restored before layout
    // and before piece_of is used again.
    pieces.insert(pieces.end(), places.begin(), places.end());
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.first < b.first; });
  }

  // Laid out in rows, a run of adjoining pieces under its name.
  struct Run {
    // The name above a stretch of pieces that follow each other without a gap in the addresses.
    unsigned row;
    double x;
    std::string label;
  };
  std::vector<Run> runs;
  unsigned row = 0;
  double cursor = MAP_LEFT, label_end = MAP_LEFT;
  for (size_t i = 0; i < pieces.size(); ++i) {
    Piece& piece = pieces[i];
    piece.width = piece_width(piece, piece.cut);
    const bool run_begins = i == 0 || piece.first != pieces[i - 1].end;
    double x = cursor;
    // A new run starts clear of both the last piece and the last name, since a name can be longer
    // than the band beneath it. Pieces within a run touch.
    if (run_begins && !runs.empty()) x = std::max(cursor, label_end) + RUN_GAP;
    // A piece that would cross the right edge moves whole to the next row. A run carried over gets
    // no second name there, because run_begins was decided from the addresses and not from the
    // row.
    if (x + piece.width > MAP_RIGHT) {
      ++row;
      x = MAP_LEFT;
      label_end = MAP_LEFT;
    }
    if (run_begins) {
      const std::string label = std::string(region_of(piece.first)) + ", " + hex(piece.first, 5) + "h on";
      runs.push_back(Run{row, x, label});
      label_end = x + CHAR_WIDTH * static_cast<double>(label.size());
    }
    piece.row = row;
    piece.x = x;
    cursor = x + piece.width;
  }
  const unsigned band_rows = pieces.empty() ? 0 : row + 1;
  const double height = BAND_TOP + band_rows * BAND_PITCH + (pieces.empty() ? 0 : 4);

  fprintf(out,
          "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"memory-map\" viewBox=\"0 0 %.0f %.0f\" width=\"%.0f\" "
          "height=\"%.0f\" role=\"group\" aria-label=\"the memory map\" aria-describedby=\"summary-%u\">\n",
          WIDTH, height, WIDTH, height, sections_);
  fprintf(out,
          "<g class=\"whole\" role=\"group\" aria-label=\"the whole memory, 0 to 10FFEFh, to scale\">"
          "<text x=\"%.0f\" y=\"%.0f\" class=\"region\" fill=\"%s\">memory, 0 to 10FFEFh, to scale (1 pixel: about "
          "1,160 bytes)</text>\n<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\" "
          "stroke=\"%s\"/>\n",
          MAP_LEFT, MAP_TOP - 8, colour::INK, MAP_LEFT, MAP_TOP, MAP_WIDTH, MAP_HEIGHT, colour::RULE);
  for (const Piece& piece : pieces) {
    // Small pieces get a least width, or a 16 byte block would be a hundredth of a pixel; a place
    // of handlers gets more than a block since it must show among them.
    const double x = map_x(piece.first), width = std::max(piece.block ? 0.5 : 2.0, map_x(piece.end) - x);
    const KindLook& look = kind_look(piece.kind);
    fprintf(out,
            "<rect class=\"block %s\" x=\"%.2f\" y=\"%.0f\" width=\"%.2f\" height=\"%.0f\" fill=\"%s\" stroke=\"#ffffff\" "
            "stroke-width=\"0.3\"><title>%s</title></rect>\n",
            look.css, x, MAP_TOP, width, MAP_HEIGHT, look.colour, piece.title.c_str());
    if (width > 12) {
      fprintf(out, "<rect x=\"%.2f\" y=\"%.0f\" width=\"%.2f\" height=\"%.0f\" fill=\"url(#kind-%s)\" aria-hidden=\"true\"/>",
              x, MAP_TOP + MAP_HEIGHT - PATTERN_STRIP, width, PATTERN_STRIP, look.css);
    }
    // A name is drawn where its characters and 6 pixels of margin fit; elsewhere the title alone
    // carries it.
    if (width > CHAR_WIDTH * static_cast<double>(piece.name.size()) + 6) {
      fprintf(out, "<text x=\"%.2f\" y=\"%.0f\" fill=\"%s\" aria-hidden=\"true\">%s</text>\n", x + 3, MAP_TOP + 20,
              look.ink, piece.name.c_str());
    }
  }
  for (const LinearSpan& hole : image_.holes) {
    // The last address of a hole belongs to it, unlike a piece's end, hence the + 1.
    const double x = map_x(hole.first), width = std::max(0.5, map_x(hole.last + 1) - x);
    fprintf(out,
            "<rect class=\"hole\" x=\"%.2f\" y=\"%.0f\" width=\"%.2f\" height=\"%.0f\" fill=\"url(#not-in-dump)\" "
            "stroke=\"#555555\"><title>not in the dump: %05lX-%05lXh</title></rect>\n",
            x, MAP_TOP, width, MAP_HEIGHT, static_cast<unsigned long>(hole.first), static_cast<unsigned long>(hole.last));
  }
  for (const Region& region : REGIONS) {
    const double x = map_x(region.first), end = map_x(region.end);
    fprintf(out,
            "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"%s\"/>"
            "<text class=\"region\" x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\" fill=\"%s\">%s</text>\n",
            x, MAP_TOP, x, MAP_TOP + MAP_HEIGHT + 30, colour::RULE, (x + end) / 2, MAP_TOP + MAP_HEIGHT + 44,
            colour::INK, region.name);
  }
  // Where the drawn handlers lie, a tick a pixel: at this scale they merge.
  {
    // Handlers that fall on the same pixel share one tick; unique removes just neighbours that are
    // equal, so the list is sorted first. The .5 written after the number centres a 1 pixel line
    // on its pixel.
    std::vector<long> pixels;
    for (const HandlerRecord* handler : drawn) pixels.push_back(static_cast<long>(map_x(handler->linear)));
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    fputs("<g aria-hidden=\"true\">", out);
    for (long x : pixels) {
      fprintf(out, "<line class=\"scale-tick\" x1=\"%ld.5\" y1=\"%.0f\" x2=\"%ld.5\" y2=\"%.0f\" stroke=\"#000000\"/>", x,
              MAP_TOP + MAP_HEIGHT, x, MAP_TOP + MAP_HEIGHT + 12);
    }
    fputs("</g></g>\n", out);
  }
  // Without pieces there is no band; the picture ends at the height computed for this case, 140.
  if (pieces.empty()) {
    fputs("</svg>\n", out);
    return;
  }

  // The band at driver scale.
  fprintf(out,
          "<g class=\"band\" role=\"group\" aria-label=\"the blocks at %u bytes a pixel\"><text x=\"%.0f\" y=\"%.0f\" "
          "class=\"region\" fill=\"%s\">the blocks at %u bytes a pixel (a block of 320 bytes is 8 pixels wide; one "
          "longer than %.0f pixels is cut, its size in its name), each handler's tick numbered where there is "
          "room</text>\n",
          BYTES_PER_PIXEL, MAP_LEFT, BAND_TITLE, colour::INK, BYTES_PER_PIXEL, CUT_WIDTH);
  for (const Run& run : runs) {
    fprintf(out, "<text class=\"region\" x=\"%.1f\" y=\"%.0f\" fill=\"%s\">%s</text>\n", run.x,
            band_row_top(run.row) + BAND_LABEL, colour::INK, run.label.c_str());
  }
  for (const Piece& piece : pieces) {
    const KindLook& look = kind_look(piece.kind);
    const double top = band_row_top(piece.row) + BAND_BAR;
    fprintf(out,
            "<rect class=\"block %s%s\" x=\"%.2f\" y=\"%.0f\" width=\"%.2f\" height=\"%.0f\" fill=\"%s\" stroke=\"#ffffff\" "
            "stroke-width=\"0.5\" data-first=\"%06lX\" data-end=\"%06lX\"><title>%s</title></rect>",
            look.css, piece.block ? "" : " place", piece.x, top, piece.width, BAND_HEIGHT, look.colour,
            static_cast<unsigned long>(piece.first), static_cast<unsigned long>(piece.end), piece.title.c_str());
    // A pattern needs a few pixels to show (an arena of thousands of tiny
    // blocks would double the page for nothing).
    if (piece.width >= 3) {
      fprintf(out,
              "<rect x=\"%.2f\" y=\"%.0f\" width=\"%.2f\" height=\"%.0f\" fill=\"url(#kind-%s)\" aria-hidden=\"true\"/>",
              piece.x, top + BAND_HEIGHT - PATTERN_STRIP, piece.width, PATTERN_STRIP, look.css);
    }
    // Two chevrons in white, 4 and 12 pixels into the 16 pixel break, show that the block's middle
    // is missing. Since the width no longer tells the size, the label adds it.
    if (piece.cut) {
      const double x = piece.x + CUT_SIDE;
      fprintf(out,
              "<path d=\"M%.1f %.0fl4 %.0fl-4 %.0fM%.1f %.0fl4 %.0fl-4 %.0f\" fill=\"none\" stroke=\"#ffffff\" "
              "stroke-width=\"3\" aria-hidden=\"true\"/>",
              x + 4, top, BAND_HEIGHT / 2, BAND_HEIGHT / 2, x + CUT_BREAK - 4, top, BAND_HEIGHT / 2, BAND_HEIGHT / 2);
    }
    std::string label = piece.name;
    if (piece.cut) label += ", " + size_text(piece.end - piece.first);
    // In a cut piece the label must end before the break, so it has one side's 130 pixels and not
    // the full 276.
    const double room = piece.cut ? CUT_SIDE : piece.width;
    if (room > CHAR_WIDTH * static_cast<double>(label.size()) + 6) {
      fprintf(out, "<text x=\"%.2f\" y=\"%.0f\" fill=\"%s\" aria-hidden=\"true\">%s</text>", piece.x + 3, top + 15,
              look.ink, label.c_str());
    }
    fputc('\n', out);
  }
  // Each drawn handler's tick, linked to its row of the table, numbered
  // where the number to its left leaves room: from left to right along
  // each row, the chain's order first where ticks coincide.
  struct Tick {
    // The pointer leads into pieces, which must not change from here on.
    const HandlerRecord* handler;
    const Piece* piece;
    double x;
  };
  std::vector<Tick> ticks;
  for (const HandlerRecord* handler : drawn) {
    const Piece* piece = piece_of(handler->linear);
    if (piece != nullptr) ticks.push_back(Tick{handler, piece, piece_x(*piece, handler->linear)});
  }
  // Stable, so that handlers at the same x keep the order in which drawn lists them: counted ones
  // first, then those beyond.
  std::stable_sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) {
    return a.piece->row != b.piece->row ? a.piece->row < b.piece->row : a.x < b.x;
  });
  // Holds for each row the right edge of the last number written, so one row's numbers do not
  // block another's.
  std::vector<double> numbered_to(band_rows, 0);
  for (const Tick& tick : ticks) {
    const HandlerRecord* handler = tick.handler;
    const Piece* piece = tick.piece;
    const double x = tick.x;
    const double top = band_row_top(piece->row) + BAND_BAR + BAND_HEIGHT;
    const std::string number = (handler->beyond ? "b" : "") + std::to_string(handler->position);
    const AddressText address = address_text(handler->address);
    fprintf(out,
            "<a class=\"tick%s\" href=\"#%s\" data-position=\"%lu\"><title>handler #%lu%s at %s, linear %06lX%s</title>"
            "<line x1=\"%.2f\" y1=\"%.0f\" x2=\"%.2f\" y2=\"%.0f\" stroke=\"#000000\" stroke-width=\"1.5\"%s/>",
            handler->beyond ? " beyond" : "", handler_id(sections_, *handler, "row").c_str(),
            static_cast<unsigned long>(handler->position), static_cast<unsigned long>(handler->position),
            handler->beyond ? " (beyond the near miss)" : "", address.text, static_cast<unsigned long>(handler->linear),
            handler->wrapped ? ", read wrapped" : "", x, top, x, top + 10, handler->beyond ? " stroke-dasharray=\"2 2\"" : "");
    const double half = CHAR_WIDTH * static_cast<double>(number.size()) / 2;
    // A number is written if 2 pixels stay free before it. With 12 at x = 100 ending at 106.7, a
    // 13 needs its tick at 115.4 or further right; nearer, the tick stands without a number and
    // its title tells it.
    if (x - half >= numbered_to[piece->row] + 2) {
      fprintf(out, "<text x=\"%.2f\" y=\"%.0f\" fill=\"%s\" text-anchor=\"middle\">%s</text>", x, top + 21, colour::INK,
              number.c_str());
      numbered_to[piece->row] = x + half;
    }
    fputs("</a>\n", out);
  }
  fputs("</g>\n</svg>\n", out);
}

// Lines up the handlers, a note for those not drawn and the end as items, with the walk beyond a
// near miss after the counted end, then draws them row by row. An item's place in the list is its
// slot, so links and loops are worked out from list positions.
void HtmlView::chain() {
  FILE* out = body_;
  std::vector<ChainItem> items;
  const auto add_list = [&items](const std::vector<HandlerRecord>& handlers, bool beyond) {
    const size_t drawn = std::min<size_t>(handlers.size(), DRAWN_HANDLERS);
    for (size_t i = 0; i < drawn; ++i) items.push_back(ChainItem{ChainItem::HANDLER, &handlers[i], 0, nullptr, beyond});
    if (handlers.size() > drawn) items.push_back(ChainItem{ChainItem::MORE, nullptr, handlers.size() - drawn, nullptr, beyond});
  };
  add_list(image_.handlers, false);
  // Remembers where the counted walk ends: the link out of this box is dashed, and the items of
  // the walk beyond begin right after it.
  const size_t end_item = items.size();
  items.push_back(ChainItem{ChainItem::END, nullptr, 0, &image_.end, false});
  if (image_.has_beyond) {
    add_list(image_.beyond, true);
    items.push_back(ChainItem{ChainItem::END, nullptr, 0, &image_.beyond_end, true});
  }
  std::vector<Stroke> strokes;
  for (size_t k = 0; k + 1 < items.size(); ++k) {
    strokes.push_back(link_stroke(slot(k), slot(k + 1), items[k].beyond || k == end_item));
  }
  // A loop: the last handler of its list links back to the one at `index`
  // (or into the handlers not drawn).
  const auto loop_back = [&](const EndRecord& end, size_t first_item, size_t end_at, double lane) {
    // With an empty list there is no box to start from, and end_at - 1 would be the wrong item, or
    // wrap round at 0.
    if (end.reason != EndRecord::LOOP || end_at == first_item) return;
    const size_t from = end_at - 1;
    std::string label = "back to #" + std::to_string(end.index);
    // The index counts within its own list, so first_item is added. With the counted end at item 3
    // and a loop back to handler 1, the line runs from item 2 to item 1.
    if (end.index < DRAWN_HANDLERS) {
      const Slot to = slot(first_item + end.index);
      strokes.push_back(loop_stroke(slot(from), &to, lane, std::to_string(end.index), label, from % BOXES_PER_ROW));
    } else {
      label += " (not drawn)";
      strokes.push_back(loop_stroke(slot(from), nullptr, lane, "more", label, from % BOXES_PER_ROW));
    }
  };
  loop_back(image_.end, 0, end_item, LOOP_LANES[0]);
  if (image_.has_beyond) loop_back(image_.beyond_end, end_item + 1, items.size() - 1, LOOP_LANES[1]);

  const size_t rows = (items.size() + BOXES_PER_ROW - 1) / BOXES_PER_ROW;
  for (size_t row = 0; row < rows; ++row) {
    // The first row needs of the corridor above it only the way in of a
    // loop.
    const double top = row == 0 ? LOOP_IN - 14 : static_cast<double>(row) * PITCH;
    const double bottom = static_cast<double>(row + 1) * PITCH + (row + 1 == rows ? CORRIDOR : 0);
    const size_t first = row * BOXES_PER_ROW, last = std::min(items.size(), first + BOXES_PER_ROW) - 1;
    fprintf(out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chain-row%s\" viewBox=\"0 %.0f %.0f %.0f\" "
            "width=\"%.0f\" height=\"%.0f\" role=\"group\" aria-label=\"the chain, boxes %lu to %lu\">\n",
            row >= PRINTED_ROWS ? " past-print" : "", top, WIDTH, bottom - top, WIDTH, bottom - top,
            static_cast<unsigned long>(first), static_cast<unsigned long>(last));
    for (size_t k = first; k <= last; ++k) {
      const ChainItem& item = items[k];
      if (item.kind == ChainItem::HANDLER) {
        // The box leads to its row of the table, as its tick does.
        fprintf(out, "<a class=\"box-link\" href=\"#%s\">", handler_id(sections_, *item.handler, "row").c_str());
        write_handler_box(out, sections_, *item.handler, slot(k));
        fputs("</a>\n", out);
      }
      if (item.kind == ChainItem::MORE) write_more_box(out, item.more, slot(k));
      if (item.kind == ChainItem::END) write_end_box(out, *item.end, slot(k));
    }
    for (const Stroke& stroke : strokes) {
      // A line that spans several rows is written into each of them in the same coordinates, and
      // each picture shows its own part.
      if (stroke.bottom >= top && stroke.top < bottom) fputs(stroke.svg.c_str(), out);
    }
    fputs("</svg>\n", out);
  }
  // The boxes are numbered from 0, as in the pictures' labels, so the last one printed is one less
  // than the number of boxes in the printed rows.
  if (rows > PRINTED_ROWS) {
    fprintf(out,
            "<p class=\"print-only\">The print draws the first %u rows of boxes, up to box %lu; the page on screen "
            "draws all %lu, and the table lists every handler.</p>\n",
            PRINTED_ROWS, static_cast<unsigned long>(PRINTED_ROWS * BOXES_PER_ROW - 1),
            static_cast<unsigned long>(items.size()));
  }
}

// Lists both walks with their ends in the order of the chain. The first TABLE_ROWS handlers are
// real rows with ids, the targets of ticks and boxes; the rest follow as preformatted text without
// ids.
void HtmlView::table(const SummaryRecord& summary) {
  FILE* out = body_;
  fputs("<table class=\"handlers\">\n<thead><tr><th>#</th><th>handler</th><th>linear</th><th>units</th><th>total</th>"
        "<th class=\"owner\">owner</th><th class=\"owner\">kind</th></tr></thead>\n<tbody>\n",
        out);
  const auto rows = [this, out](const std::vector<HandlerRecord>& handlers) {
    const size_t table_rows = std::min<size_t>(handlers.size(), TABLE_ROWS);
    for (size_t i = 0; i < table_rows; ++i) {
      const HandlerRecord& handler = handlers[i];
      fprintf(out, "<tr id=\"%s\"%s><td>", handler_id(sections_, handler, "row").c_str(),
              handler.beyond ? " class=\"beyond\"" : "");
      // Beyond this limit no box exists to link back to, so the position is plain text.
      if (i < DRAWN_HANDLERS) {
        fprintf(out, "<a href=\"#%s\">%lu</a>", handler_id(sections_, handler, "box").c_str(),
                static_cast<unsigned long>(handler.position));
      } else {
        fprintf(out, "%lu", static_cast<unsigned long>(handler.position));
      }
      fprintf(out, "</td><td>%s</td><td>%06lX</td><td>%u</td>", address_text(handler.address).text,
              static_cast<unsigned long>(handler.linear), handler.units);
      if (handler.beyond) {
        fputs("<td>-</td>", out);
      } else {
        fprintf(out, "<td>%u</td>", handler.total);
      }
      const KindLook& look = kind_look(handler.owner.kind);
      fprintf(out, "<td class=\"owner\">%s%s</td><td class=\"kind\">%c %s</td></tr>\n",
              html_text(owner_text(handler.owner).text).c_str(),
              handler.wrapped ? " <span class=\"wrapped\">(wrapped)</span>" : "", look.letter, look.label);
    }
    // Leaves just this lambda; the end row and the second walk still follow.
    if (handlers.size() == table_rows) return;
    // The rest as the same columns in one block of text: a browser lays
    // out tens of thousands of table rows slowly, and lines fast.
    // In blocks the browser lays out only when they come into view.
    fputs("<tr class=\"rest\"><td colspan=\"7\" class=\"what\">", out);
    for (size_t i = table_rows; i < handlers.size(); ++i) {
      // Opens the first block at the first line and closes and reopens one after every 1000 lines,
      // counted from the start of the rest. The last block is closed after the loop, where at
      // least one line is sure to have been written.
      if ((i - table_rows) % REST_BLOCK_LINES == 0) fputs(i == table_rows ? "<pre>" : "</pre><pre>", out);
      const HandlerRecord& handler = handlers[i];
      write_handler_columns(out, handler);
      const std::string owner = html_text(owner_text(handler.owner).text) + (handler.wrapped ? " (wrapped)" : "");
      fprintf(out, "%-8s  %s\n", owner.c_str(), kind_look(handler.owner.kind).label);
    }
    fputs("</pre></td></tr>\n", out);
    // Takes the place of the block above on paper, where tr.rest is hidden. Positions count from
    // 0, so the last one is the size less one.
    fprintf(out,
            "<tr class=\"print-only\"><td colspan=\"7\" class=\"what\">handlers %lu to %lu (%lu lines) are left out "
            "of the print; census-report without --html lists them</td></tr>\n",
            static_cast<unsigned long>(table_rows), static_cast<unsigned long>(handlers.size() - 1),
            static_cast<unsigned long>(handlers.size() - table_rows));
  };
  const auto end_row = [out](const EndRecord& end) {
    fprintf(out, "<tr class=\"end\"><td colspan=\"7\" class=\"what\">%s</td></tr>\n", end_html(end).c_str());
  };
  rows(image_.handlers);
  end_row(image_.end);
  if (image_.has_beyond) {
    // The second walk can be empty when the header after the near miss already ends it; the line
    // then says none, and its end row still follows.
    fprintf(out, "<tr class=\"end\"><td colspan=\"7\" class=\"what\">beyond it, not counted:%s</td></tr>\n",
            image_.beyond.empty() ? " none" : "");
    rows(image_.beyond);
    end_row(image_.beyond_end);
  }
  const unsigned long counted = static_cast<unsigned long>(image_.handlers.size());
  fprintf(out, "</tbody>\n</table>\n<p>%lu handler%s counted; total %u, exit status ", counted,
          counted == 1 ? "" : "s", summary.total);
  if (summary.status_known) {
    fprintf(out, "%u.</p>\n", summary.status);
  } else {
    fputs("unknown (the total before the hole).</p>\n", out);
  }
}

}  // namespace census_report
