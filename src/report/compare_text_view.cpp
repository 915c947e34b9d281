// The comparison as text (compare_output.h).
#include <string.h>

#include <string>

#include "report/address_text.h"
#include "report/compare_output.h"
#include "report/compare_sentences.h"
#include "report/quoting.h"
#include "report/text_sentences.h"
#include "report/view_sentences.h"

namespace census_report {

namespace {

constexpr size_t MOST_COLUMNS = 79;
// Also indents the owner and the CPU when they are moved to a line of their own.
constexpr char FOLD_INDENT[] = "    ";

// One line of text, folded at spaces into lines of at most 79 columns, the
// lines after the first indented; a word longer than a line stands alone.
void write_folded(FILE* out, const std::string& line) {
  // at is the start of the part not yet written. It grows past a space on each turn, so the loop
  // ends.
  size_t at = 0;
  std::string indent;
  while (indent.size() + line.size() - at > MOST_COLUMNS) {
    const size_t room = MOST_COLUMNS - indent.size();
    // The search includes the character just past the room: a space at index 79 of the first line
    // lets a full 79 characters stand before it, and the space itself is dropped.
    size_t cut = line.rfind(' ', at + room);
    // A space at or before at lies outside the piece being cut, so the next word alone is too
    // long; the cut then moves forward to the first space after it.
    if (cut == std::string::npos || cut <= at) cut = line.find(' ', at + room);
    // No space is left, so the rest goes out whole below, even past the limit.
    if (cut == std::string::npos) break;
    fprintf(out, "%s%s\n", indent.c_str(), line.substr(at, cut - at).c_str());
    at = cut + 1;
    // From the second line on the indent takes 4 columns, leaving 75 for text.
    indent = FOLD_INDENT;
  }
  fprintf(out, "%s%s\n", indent.c_str(), line.substr(at).c_str());
}

std::string trimmed(std::string text) {
  // For a text of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The pair table's columns: each side's position (as wide as the longest),
// handler and units, then one owner column.
class PairTable {
 public:
  // The width must be known before the first line is printed, hence the pass over all pairs. Both
  // sides share it: a highest position of 12 makes each position column 2 wide, and no pairs at
  // all leave it at 1.
  PairTable(FILE* out, const Comparison& comparison) : out_(out) {
    uint32_t most = 0;
    for (const HandlerPair& pair : comparison.pairs) {
      for (const std::optional<HandlerFacts>* side : {&pair.before, &pair.after}) {
        if (*side) most = std::max(most, (*side)->position);
      }
    }
    position_width_ = static_cast<int>(std::to_string(most).size());
  }

  void heading() {
    const std::string side_heading = side_text("#", "handler", "units");
    // "before" is padded to the width of one side's headings, which puts "after" over the second
    // side.
    const int width = static_cast<int>(side_heading.size());
    char line[160];
    snprintf(line, sizeof line, "%-7s  %-6s  %-*s  %s", "", "", width, "before", "after");
    fprintf(out_, "%s\n", trimmed(line).c_str());
    snprintf(line, sizeof line, "%-7s  %-6s  %s  %s  %s", "change", "linear", side_heading.c_str(),
             side_heading.c_str(), "owner");
    fprintf(out_, "%s\n", line);
  }

  void row(const HandlerPair& pair) {
    // A pair must have at least one side. The linear address is the same on both, so either will
    // do.
    const HandlerFacts& either = pair.before ? *pair.before : *pair.after;
    char line[160];
    snprintf(line, sizeof line, "%-7s  %06lX  %s  %s  ", change_name(pair.change),
             static_cast<unsigned long>(either.linear), side_text(pair.before).c_str(), side_text(pair.after).c_str());
    const std::string owner = owner_column(pair);
    // With one-digit positions the columns before the owner normally take 55 characters, which
    // leaves 24 for the owner.
    if (strlen(line) + owner.size() <= MOST_COLUMNS) {
      fprintf(out_, "%s%s\n", line, owner.c_str());
    } else {
      // The trim matters when the side after is absent, as its blank columns would end the line.
      fprintf(out_, "%s\n%sowner: %s\n", trimmed(line).c_str(), FOLD_INDENT, owner.c_str());
    }
  }

 private:
  // The heading and the rows both go through this format, which keeps them aligned; a longer value
  // widens its column rather than being cut.
  std::string side_text(const char* position, const char* handler, const char* units) const {
    char text[64];
    snprintf(text, sizeof text, "%*s %-9s %5s", position_width_, position, handler, units);
    return text;
  }
  std::string side_text(const std::optional<HandlerFacts>& handler) const {
    // An absent side keeps its full width, so the columns to its right stay in place.
    if (!handler) return side_text("-", "", "");
    return side_text(std::to_string(handler->position).c_str(), address_text(handler->address).text,
                     std::to_string(handler->units).c_str());
  }
  static std::string owner_column(const HandlerPair& pair) {
    if (!pair.before || !pair.after) return owner_text((pair.before ? *pair.before : *pair.after).owner).text;
    const std::string old_owner = owner_text(pair.before->owner).text, new_owner = owner_text(pair.after->owner).text;
    // Owners are compared as printed, so a change that does not show in the text is not reported
    // as one.
    return old_owner == new_owner ? new_owner : old_owner + ", now " + new_owner;
  }

  FILE* out_;
  int position_width_ = 1;
};

// The name echoed on one line as the report echoes it; a heading that
// would pass 79 columns gives the CPU a line of its own.
void write_image_heading(FILE* out, const char* side, const WalkFacts& walk) {
  std::string heading = std::string(side) + ": ";
  // Read as unsigned char so that bytes from 80h up reach echo_escape as 128 to 255 and not as
  // negative values.
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(walk.image.label.name); *at != 0; ++at) {
    EchoEscape escape;
    const char* escaped = echo_escape(*at, escape);
    heading += escaped != nullptr ? std::string(escaped) : std::string(1, static_cast<char>(*at));
  }
  const std::string cpu = cpu_heading(walk.image.label.cpu);
  // The parenthesis is left open; each branch below closes it, with or without the CPU.
  const std::string format = std::string(" (") + walk.image.label.format;
  if (cpu.empty()) {
    fprintf(out, "%s%s)\n", heading.c_str(), format.c_str());
  } else if (heading.size() + format.size() + 2 + cpu.size() + 1 <= MOST_COLUMNS) {
    fprintf(out, "%s%s; %s)\n", heading.c_str(), format.c_str(), cpu.c_str());
  } else {
    fprintf(out, "%s%s;\n%s%s)\n", heading.c_str(), format.c_str(), FOLD_INDENT, cpu.c_str());
  }
  for (const NoteText& note : image_notes(walk.image)) {
    if (note.text[0] != '\0') write_note(out, note.text);
  }
}

}  // namespace

// Prints from the general to the particular: images, vector, pair table, ends, totals, then
// verdicts. The table's rows are not folded, as that would break the columns; they handle a long
// owner themselves.
void write_comparison_text(FILE* out, const WalkFacts& before, const WalkFacts& after, const Comparison& comparison) {
  write_image_heading(out, "before", before);
  write_image_heading(out, "after", after);
  write_folded(out, vector_sentence(before, after));
  PairTable table(out, comparison);
  table.heading();
  for (const HandlerPair& pair : comparison.pairs) table.row(pair);
  const std::string old_end = end_sentence(before), new_end = end_sentence(after);
  // Compared as sentences, so two ends that read alike share one line.
  if (old_end == new_end) {
    write_folded(out, "end, both: " + new_end);
  } else {
    write_folded(out, "end before: " + old_end);
    write_folded(out, "end after: " + new_end);
  }
  write_folded(out, "total " + totals_sentence(before, after));
  write_folded(out, "exit status " + statuses_sentence(before, after));
  // Gathered over all verdicts so that the advice is printed once, after the last of them, however
  // many call for it.
  bool unload = false;
  for (const Verdict& verdict : comparison.verdicts) {
    write_folded(out, "verdict: " + verdict_text(verdict));
    unload = unload || warns_of_unload(verdict);
  }
  if (unload) {
    for (const char* line : UNLOAD_ADVICE) fprintf(out, "  %s\n", line);
  }
}

}  // namespace census_report
