/*
 * Holds the look shared by the report's pages: a table that gives an owner kind its colours,
 * letter and pattern name, the style sheets, the page head and the legend. A page calls
 * write_page_head first and write_legend once before its pictures, because the legend's SVG
 * defines the patterns and arrow heads that later pictures refer to by id. The legend and
 * kind_look read the same table, so a band, a box and its swatch agree.
 */
#include "report/html_page.h"

namespace census_report {

// The css name does double duty: it is the class of a drawn block and the tail of the pattern id
// kind-CSS, so it must stay a plain unique word. The order here is the order of the legend, and
// the first entry is also what kind_look falls back on.
const KindLook KIND_LOOKS[8] = {
    {OwnerKind::PROGRAM, "program", "#2f5f8f", "#ffffff", "#e3ecf6", 'P', "program"},
    {OwnerKind::DEVICE, "device", "#7fc4bd", "#111111", "#e4f1f0", 'C', "CONFIG.SYS driver"},
    {OwnerKind::FREE, "free", "#d9d9d9", "#111111", "#f3f3f3", 'F', "free"},
    {OwnerKind::DOS, "dos", "#b35900", "#ffffff", "#fdebd9", 'D', "DOS"},
    {OwnerKind::MEMORY_MANAGER, "memory_manager", "#edc948", "#111111", "#fbf4d9", 'M', "memory manager"},
    {OwnerKind::HMA, "hma", "#ffb3ba", "#111111", "#ffecee", 'H', "HMA"},
    {OwnerKind::UNKNOWN, "unknown", "#7b4f73", "#ffffff", "#f3e8f0", 'N', "not named"},
    {OwnerKind::OUTSIDE, "outside", "#3d7a35", "#ffffff", "#e6f2e4", 'O', "outside every block"},
};

// Searches by the kind field, so the table need not follow the order of the enum.
const KindLook& kind_look(OwnerKind kind) {
  for (const KindLook& look : KIND_LOOKS) {
    if (look.kind == kind) return look;
  }
  // A kind without an entry is drawn as the first one, a program, so callers get a valid reference
  // in any case.
  return KIND_LOOKS[0];
}

// print-only text is hidden here and shown again by PRINT_STYLE, which works because that sheet
// comes later in the page with selectors of the same weight.
const char BASE_STYLE[] =
    "body{font:15px/1.4 sans-serif;margin:24px;color:#1a1a1a;background:#ffffff}"
    "h1{font-size:22px}h2{font-size:17px;font-family:monospace;word-break:break-all;margin:0 0 .4em}"
    "a{color:#2f5f8f}"
    "section{margin-bottom:3em;border-top:2px solid #767676;padding-top:1em}"
    ".warning{color:#b3261e;font-weight:bold}"
    ".answer{border-left:6px solid #2f5f8f;padding:.4em 1em;margin:.6em 0 1em;background:#f3f6fa}"
    ".answer p{margin:.3em 0}"
    ".answer .total{font-size:26px;font-weight:bold}"
    ".answer .status{margin-left:1em;color:#2f5f8f}"
    ".answer .end{font-family:monospace;white-space:pre-wrap}"
    "mark.differs,span.differs{background:#fbe9e7;color:#b3261e;font-weight:bold;text-decoration:underline}"
    "table{border-collapse:collapse;font-family:monospace;margin-top:1em}"
    "th,td{border:1px solid #767676;padding:.15em .6em;text-align:right}"
    "svg{display:block;max-width:100%;height:auto}"
    ".legend svg{margin:.5em 0}"
    ".print-only{display:none}";

// Printed, with the browser's defaults: the colours as on screen, no box
// or row cut by a page break, and the long parts left out with a line that
// says so (the screen's page and the text listing hold them).
const char PRINT_STYLE[] =
    "@media print{"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    "body{margin:0;font-size:10pt}"
    "section{border-top:1px solid #767676;margin-bottom:1em}"
    ".answer,svg,tr,li{break-inside:avoid}"
    "h2{break-after:avoid}"
    "thead{display:table-header-group}"
    ".screen-only{display:none}"
    ".print-only{display:block}tr.print-only{display:table-row}"
    "a{color:inherit;text-decoration:none}"
    "}";

// The print sheet goes last so that its rules win over equally specific ones in the base and the
// page's own style. The title is inserted as it stands, so a caller passes text that is already
// fit for HTML.
void write_page_head(FILE* out, const char* title, const char* page_style) {
  fprintf(out,
          "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
          "<title>%s</title>\n<style>%s%s%s</style>\n</head>\n<body>\n",
          title, BASE_STYLE, page_style, PRINT_STYLE);
}

namespace {

// The marks of each kind's pattern, in an 8 by 8 tile over its colour,
// drawn in its ink (so that they stand out in grey as in colour).
const char* pattern_marks(OwnerKind kind) {
  // The diagonal patterns carry short extra strokes that run past the tile's corners, such as M-2
  // 2L2 -2: without them the lines would look nicked where two tiles meet. A program has no marks
  // and stays plain.
  switch (kind) {
    case OwnerKind::PROGRAM: return "";
    case OwnerKind::DEVICE: return "<path d=\"M2 0V8M6 0V8\"/>";
    case OwnerKind::FREE: return "<circle cx=\"2\" cy=\"2\" r=\"1\"/><circle cx=\"6\" cy=\"6\" r=\"1\"/>";
    case OwnerKind::DOS: return "<path d=\"M0 8L8 0M-2 2L2 -2M6 10L10 6\"/>";
    case OwnerKind::MEMORY_MANAGER: return "<path d=\"M0 4H8M4 0V8\"/>";
    case OwnerKind::HMA: return "<path d=\"M0 2H8M0 6H8\"/>";
    case OwnerKind::UNKNOWN: return "<path d=\"M0 0L8 8M6 -2L10 2M-2 6L2 10\"/>";
    case OwnerKind::OUTSIDE: return "<rect width=\"4\" height=\"4\"/><rect x=\"4\" y=\"4\" width=\"4\" height=\"4\"/>";
  }
  return "";
}

}  // namespace

void write_legend(FILE* out) {
  constexpr int COLUMN = 240, ROW = 22, COLUMNS = 4;
  // One more than the kinds, for the hatch of addresses not in the dump: 8 + 1 = 9 entries, which
  // rounds up to 3 rows of 4, a picture of 960 by 66.
  const int count = static_cast<int>(sizeof KIND_LOOKS / sizeof KIND_LOOKS[0]) + 1;
  const int rows = (count + COLUMNS - 1) / COLUMNS;
  fprintf(out,
          "<div class=\"legend\"><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\" width=\"%d\" "
          "height=\"%d\" role=\"list\" aria-label=\"the legend: the kinds of owner\"><defs>",
          COLUMN * COLUMNS, rows * ROW, COLUMN * COLUMNS, rows * ROW);
  // Defines the patterns before any swatch uses them; the marks are filled and stroked in the
  // kind's ink over its colour.
  for (const KindLook& look : KIND_LOOKS) {
    fprintf(out,
            "<pattern id=\"kind-%s\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\"><rect width=\"8\" "
            "height=\"8\" fill=\"%s\"/><g fill=\"%s\" stroke=\"%s\" stroke-width=\"1.2\">%s</g></pattern>",
            look.css, look.colour, look.ink, look.ink, pattern_marks(look.kind));
  }
  fputs("<pattern id=\"not-in-dump\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#ffffff\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#555555\" stroke-width=\"2.5\"/></pattern>"
        // The arrows' heads, their tips on the line's end.
        "<marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
        "orient=\"auto-start-reverse\"><path d=\"M0 0L10 5L0 10z\" fill=\"#333333\"/></marker>"
        "<marker id=\"loop-arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"6\" "
        "markerHeight=\"6\" orient=\"auto-start-reverse\"><path d=\"M0 0L10 5L0 10z\" fill=\"#a34700\"/></marker>"
        "</defs>",
        out);
  // Entry i stands in column i % 4 of row i / 4: the ninth, i = 8, lands at x 0, y 44.
  for (int i = 0; i < count; ++i) {
    const int x = (i % COLUMNS) * COLUMN, y = (i / COLUMNS) * ROW;
    // The last entry has no element in KIND_LOOKS, so it is drawn here and the loop left before
    // the table is indexed.
    if (i + 1 == count) {
      fprintf(out,
              "<g role=\"listitem\" aria-label=\"hatched: not in the dump\"><rect x=\"%d\" y=\"%d\" width=\"28\" "
              "height=\"16\" fill=\"url(#not-in-dump)\" stroke=\"#555555\"/><text x=\"%d\" y=\"%d\" "
              "fill=\"#1a1a1a\">not in the dump</text></g>",
              x, y + 2, x + 34, y + 14);
      break;
    }
    const KindLook& look = KIND_LOOKS[i];
    // The letter sits on a small square of plain colour laid over the pattern, so that the marks
    // do not run through it.
    fprintf(out,
            "<g role=\"listitem\" aria-label=\"letter %c: %s\" class=\"swatch %s\"><rect x=\"%d\" y=\"%d\" width=\"28\" "
            "height=\"16\" fill=\"url(#kind-%s)\" stroke=\"#555555\"/><rect x=\"%d\" y=\"%d\" width=\"12\" height=\"12\" "
            "fill=\"%s\"/><text x=\"%d\" y=\"%d\" fill=\"%s\" font-weight=\"bold\" text-anchor=\"middle\">%c</text>"
            "<text x=\"%d\" y=\"%d\" fill=\"#1a1a1a\">%s</text></g>",
            look.letter, look.label, look.css, x, y + 2, look.css, x + 2, y + 4, look.colour, x + 8, y + 14, look.ink,
            look.letter, x + 34, y + 14, look.label);
  }
  fputs("</svg></div>\n", out);
}

}  // namespace census_report
