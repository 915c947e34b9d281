// What the report's pages share (the chain's page, html_view.h, and the
// comparison's): one palette whose every label stands at least 4.5:1
// against what it is drawn on, a letter and a pattern for each kind of
// owner so that no fact rests on colour alone, the page's head with the
// screen and print style sheets, the legend, and the SVG text alternatives.
//
// The pages are read on screen, printed with the browser's defaults (no
// background graphics: the style sheet asks for exact colours, and the
// legend's swatches are SVG, which prints), and read aloud: a picture is a
// group whose parts each carry their facts in words (`<title>` and
// aria-label), never one image with a generic name.
#ifndef CENSUS_REPORT_HTML_PAGE_H
#define CENSUS_REPORT_HTML_PAGE_H

#include <stdio.h>

#include "report/owners.h"

namespace census_report {

// The page's colours.  Each INK stands at least 4.5:1 on white and on
// every tint below.
namespace page_colour {
constexpr char INK[] = "#1a1a1a";
constexpr char MUTED[] = "#555555";
constexpr char BACKGROUND[] = "#ffffff";
constexpr char RULE[] = "#767676";  // lines and box edges, 4.5:1 on white
constexpr char WARNING[] = "#b3261e";
constexpr char WARNING_TINT[] = "#fbe9e7";
constexpr char LOOP[] = "#a34700";
constexpr char ADDED[] = "#1a7f37";
constexpr char ADDED_TINT[] = "#e2f3e5";
constexpr char CHANGED[] = "#8a6100";
constexpr char CHANGED_TINT[] = "#fbf3d9";
constexpr char STATUS[] = "#2f5f8f";
}  // namespace page_colour

// How an owner kind is drawn: `colour` fills its band and its box's strip,
// `ink` is the text drawn on `colour`, `tint` the box's fill (INK on it),
// `letter` stands on the box and in the legend, `pattern` names the SVG
// pattern (kind-PATTERN) that marks its bands, and `label` says it in words.
struct KindLook {
  OwnerKind kind;
  const char* css;
  const char* colour;
  const char* ink;
  const char* tint;
  char letter;
  const char* label;
};

extern const KindLook KIND_LOOKS[8];
const KindLook& kind_look(OwnerKind kind);

// The screen's and the print's rules both pages use; a page adds its own
// after them.
extern const char BASE_STYLE[];
extern const char PRINT_STYLE[];

// `<!DOCTYPE html>` to `<body>`: the title, the shared style sheets and
// `page_style`.
void write_page_head(FILE* out, const char* title, const char* page_style);

// The legend as one SVG (so that its swatches print): each kind's colour,
// pattern and letter with its label, and the hatch of addresses the dump
// lacks.  It defines the patterns (`kind-CSS`, `not-in-dump`) and the
// arrows' heads (`arrow`, `loop-arrow`) the page's other pictures refer
// to, so it comes before them, once per page, and is never hidden.
void write_legend(FILE* out);

}  // namespace census_report

#endif
