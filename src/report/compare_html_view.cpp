// The comparison as one self-contained HTML page (compare_output.h): the
// answer first (the verdicts, the totals, the ends), then both chains side
// by side, a row per pair: the first DRAWN_PAIRS as boxes, the rest as
// lines of text, so that two long chains open as fast as one report page.
// The page follows the report page's rules and shares its head, palette
// and style sheets (html_page.h): nothing fetched from elsewhere, a print
// style that keeps rows whole and their colours, every text at least 4.5:1
// against its background, and each change said in words as well as by
// colour.
#include <string>

#include "report/address_text.h"
#include "report/compare_output.h"
#include "report/compare_sentences.h"
#include "report/html_page.h"
#include "report/html_text.h"
#include "report/text_sentences.h"
#include "report/view_sentences.h"

namespace census_report {

namespace {

// The comparison's own rules after the pages' shared ones (html_page.h),
// in the shared palette: each text colour at least 4.5:1 against every
// background the page uses (ADDED, 4.4:1 on the tints, only draws edges),
// and each change said in words beside its colour.
std::string page_style() {
  using namespace page_colour;
  const std::string ink = INK, rule = RULE, warning = WARNING, added = ADDED, changed = CHANGED, loop = LOOP;
  return "table.chains{border-collapse:separate;border-spacing:0 4px;font-family:sans-serif}"
         "table.chains th,table.chains td{border:none;text-align:left;padding:0 12px;vertical-align:middle}"
         "td.linear{font-family:monospace;color:" + std::string(MUTED) + ";text-align:center}"
         "td.side{width:300px}"
         ".handler,.end{border:1px solid " + rule + ";border-left:6px solid " + std::string(STATUS) +
         ";border-radius:4px;padding:4px 8px;background:#f3f6fa;color:" + ink + ";font-family:monospace}"
         ".handler span{margin-right:10px}"
         ".end{border-left-color:" + rule + ";background:#f3f3f3;font-family:sans-serif}"
         "tr.added td.after .handler{border-left-color:" + added + ";background:" + std::string(ADDED_TINT) + "}"
         "tr.gone td.before .handler{border-left-color:" + warning + ";background:" + std::string(WARNING_TINT) +
         ";text-decoration:line-through}"
         "tr.units .handler{border-left-color:" + changed + ";background:" + std::string(CHANGED_TINT) + "}"
         "tr.unknown .handler{border-left-color:" + rule + ";background:#eeeeee}"
         ".change{font-weight:600;font-family:sans-serif;text-decoration:none}"
         "tr.mark td{padding:6px 12px;border-top:3px dashed " + warning + ";color:" + warning + ";font-weight:600}"
         "tr.mark.added td,tr.mark.mended td{border-top-color:" + added + ";color:" + std::string(STATUS) + "}"
         "tr.mark.unhooked td{border-top-color:" + loop + ";color:" + loop + "}"
         "ul.verdict li{margin:4px 0}"
         // Laid out only when in view, each block as tall as its lines
         // meanwhile; the print leaves them out and says so.
         "tr.rest pre{margin:0;font-size:13px;line-height:16px;content-visibility:auto;"
         "contain-intrinsic-size:auto 16000px}"
         "@media print{tr.rest{display:none}}";
}

std::string address_of(FarPtr at) { return address_text(at).text; }

// A handler's box on its side of the table, or nothing; its facts in words
// for a screen reader.
void write_handler_cell(FILE* out, const char* side, const std::optional<HandlerFacts>& handler) {
  fprintf(out, "<td class=\"side %s\">", side);
  if (handler) {
    const std::string owner = html_text(owner_text(handler->owner).text);
    fprintf(out,
            "<div class=\"handler\" data-position=\"%lu\" data-address=\"%s\" title=\"%s: handler %lu at %s, %u units, "
            "owner %s\"><span class=\"address\">%s</span><span class=\"position\">#%lu</span>"
            "<span class=\"units\">%u units</span><span class=\"owner\">%s</span></div>",
            static_cast<unsigned long>(handler->position), address_of(handler->address).c_str(), side,
            static_cast<unsigned long>(handler->position), address_of(handler->address).c_str(), handler->units,
            owner.c_str(), address_of(handler->address).c_str(), static_cast<unsigned long>(handler->position),
            handler->units, owner.c_str());
  }
  fputs("</td>", out);
}

// The handler, after, under whose row a verdict's line is drawn: the one
// whose link is at stake, or the handler that leads into the gap; none for
// the vector (drawn above the first row) and for verdicts on no link.
std::optional<FarPtr> drawn_under(const Verdict& verdict) {
  switch (verdict.kind) {
    case Verdict::CUT:
    case Verdict::ADDED:
    case Verdict::HIDDEN:
      if (!verdict.added.empty() && verdict.last) return verdict.last->address;
      if (verdict.kind == Verdict::HIDDEN && verdict.last) return verdict.last->address;
      if (verdict.prev) return verdict.prev->address;
      return std::nullopt;
    case Verdict::UNHOOKED:
    case Verdict::MENDED:
      if (verdict.prev) return verdict.prev->address;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool drawn(const Verdict& verdict) {
  switch (verdict.kind) {
    case Verdict::CUT:
    case Verdict::ADDED:
    case Verdict::HIDDEN:
    case Verdict::UNHOOKED:
    case Verdict::MENDED: return true;
    default: return false;
  }
}

void write_mark_row(FILE* out, const Verdict& verdict) {
  const char* kind = verdict_kind_name(verdict.kind);
  fprintf(out, "<tr class=\"mark %s\" data-kind=\"%s\"><td colspan=\"3\">%s</td></tr>\n", kind, kind,
          html_text(verdict_text(verdict).c_str()).c_str());
}

void write_pair_row(FILE* out, const HandlerPair& pair) {
  const HandlerFacts& either = pair.before ? *pair.before : *pair.after;
  const char* change = change_name(pair.change);
  fprintf(out, "<tr class=\"pair %s\" data-change=\"%s\" data-linear=\"%06lX\">", change, change,
          static_cast<unsigned long>(either.linear));
  write_handler_cell(out, "before", pair.before);
  fprintf(out, "<td class=\"linear\">%06lX<br><span class=\"change\">%s</span></td>",
          static_cast<unsigned long>(either.linear), change);
  write_handler_cell(out, "after", pair.after);
  fputs("</tr>\n", out);
}

// A pair past the drawn ones, as a line of text.
void write_pair_line(FILE* out, const HandlerPair& pair) {
  const HandlerFacts& either = pair.before ? *pair.before : *pair.after;
  const auto side = [](const std::optional<HandlerFacts>& handler) {
    if (!handler) return std::string("-");
    return "#" + std::to_string(handler->position) + " " + address_of(handler->address) + " " +
           std::to_string(handler->units) + " " + html_text(owner_text(handler->owner).text);
  };
  fprintf(out, "%-7s %06lX  %s  |  %s\n", change_name(pair.change), static_cast<unsigned long>(either.linear),
          side(pair.before).c_str(), side(pair.after).c_str());
}

void write_pairs(FILE* out, const Comparison& comparison) {
  std::vector<bool> done(comparison.verdicts.size(), false);
  const auto marks_under = [&](const std::optional<FarPtr>& handler) {
    for (size_t v = 0; v < comparison.verdicts.size(); ++v) {
      const Verdict& verdict = comparison.verdicts[v];
      if (done[v] || !drawn(verdict) || drawn_under(verdict) != handler) continue;
      write_mark_row(out, verdict);
      done[v] = true;
    }
  };
  marks_under(std::nullopt);
  const size_t boxes = std::min<size_t>(comparison.pairs.size(), DRAWN_PAIRS);
  for (size_t i = 0; i < boxes; ++i) {
    const HandlerPair& pair = comparison.pairs[i];
    write_pair_row(out, pair);
    if (pair.after) marks_under(pair.after->address);
  }
  if (boxes < comparison.pairs.size()) {
    constexpr size_t BLOCK_LINES = 1000;
    fprintf(out, "<tr class=\"rest\"><td colspan=\"3\"><p>%lu more pairs, as text:</p>",
            static_cast<unsigned long>(comparison.pairs.size() - boxes));
    for (size_t i = boxes; i < comparison.pairs.size(); ++i) {
      if ((i - boxes) % BLOCK_LINES == 0) fputs(i == boxes ? "<pre>" : "</pre><pre>", out);
      write_pair_line(out, comparison.pairs[i]);
    }
    fputs("</pre></td></tr>\n", out);
    fprintf(out,
            "<tr class=\"print-only\"><td colspan=\"3\">pairs %lu to %lu are left out of the print; "
            "census-report --compare without --html lists them</td></tr>\n",
            static_cast<unsigned long>(boxes), static_cast<unsigned long>(comparison.pairs.size() - 1));
  }
}

void write_image_line(FILE* out, const char* side, const WalkFacts& walk) {
  fprintf(out, "<p class=\"image %s\">%s: %s%s", side, side, html_text(walk.image.label.name).c_str(),
          html_text(image_details(walk).c_str()).c_str());
  for (const NoteText& note : image_notes(walk.image)) {
    if (note.text[0] != '\0') fprintf(out, "<br>note: %s", html_text(note.text).c_str());
  }
  fputs("</p>\n", out);
}

}  // namespace

void write_comparison_html(FILE* out, const WalkFacts& before, const WalkFacts& after, const Comparison& comparison) {
  write_page_head(out, "census-report: before and after", page_style().c_str());
  fputs("<h1>census-report: before and after</h1>\n", out);
  write_image_line(out, "before", before);
  write_image_line(out, "after", after);
  fputs("<div class=\"answer\">\n<h2>verdict</h2>\n<ul class=\"verdict\">\n", out);
  bool unload = false;
  for (const Verdict& verdict : comparison.verdicts) {
    const bool warns = warns_of_unload(verdict);
    fprintf(out, "<li data-kind=\"%s\"%s>%s</li>\n", verdict_kind_name(verdict.kind), warns ? " class=\"warning\"" : "",
            html_text(verdict_text(verdict).c_str()).c_str());
    unload = unload || warns;
  }
  fputs("</ul>\n", out);
  if (unload) fprintf(out, "<p class=\"advice\">%s</p>\n", unload_advice_paragraph().c_str());
  fprintf(out, "<p><span class=\"total\">total %s</span>", html_text(totals_sentence(before, after).c_str()).c_str());
  fprintf(out, "<span class=\"status\">exit status %s</span></p>\n</div>\n", statuses_sentence(before, after).c_str());
  fprintf(out, "<p class=\"entry\">%s</p>\n", vector_sentence(before, after).c_str());
  fputs("<table class=\"chains\">\n<thead><tr><th>before</th><th>linear</th><th>after</th></tr></thead>\n<tbody>\n",
        out);
  write_pairs(out, comparison);
  fputs("<tr class=\"ends\">", out);
  for (const WalkFacts* walk : {&before, &after}) {
    fprintf(out, "<td class=\"side %s\"><div class=\"end\" data-reason=\"%s\">end: %s</div></td>",
            walk == &before ? "before" : "after", end_reason_key(walk->end.reason),
            html_text(end_sentence(*walk).c_str()).c_str());
    if (walk == &before) fputs("<td></td>", out);
  }
  fputs("</tr>\n</tbody>\n</table>\n</body>\n</html>\n", out);
}

}  // namespace census_report
