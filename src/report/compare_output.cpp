/*
 * Prints a finished comparison of two handler-chain walks as folded text, as one JSON object or as
 * an HTML page. write_comparison picks the format and hands the same read-only data to one of
 * three writers. The text and HTML writers share the helpers that word heads, ends, totals and
 * statuses, so the two agree; the JSON writer goes through a chaining wrapper and puts null where
 * those helpers word a head or status as unknown. Each handler pair must hold at least one side.
 * Only the JSON path can return a refusal.
 */
#include "report/compare_output.h"

#include <string.h>

#include <string>

#include "census/census.h"
#include "report/address_text.h"
#include "report/html_text.h"
#include "report/json_view.h"
#include "report/json_writer.h"
#include "report/quoting.h"

namespace census_report {

namespace {

// The report's JSON writer, which places the punctuation, called in a
// chain: json.key("total").number(300).
class JsonWriter {
 public:
  // The stream is only passed on; opening and closing it stays with the caller.
  explicit JsonWriter(FILE* out) : writer_(out) {}

  // Only '{' is tested, so another character opens an array. Each open needs a close with the
  // matching bracket, as the wrapper keeps no record of its own.
  JsonWriter& open(char bracket) {
    bracket == '{' ? writer_.begin_object() : writer_.begin_array();
    return *this;
  }
  JsonWriter& close(char bracket) {
    bracket == '}' ? writer_.end_object() : writer_.end_array();
    return *this;
  }
  // Must be followed by exactly one value: a scalar, an owner, or an open and close pair.
  JsonWriter& key(const char* name) {
    writer_.member(name);
    return *this;
  }
  JsonWriter& string(const char* text) {
    writer_.string(text);
    return *this;
  }
  // Takes a signed long so that one method serves both counts and the difference of totals, which
  // can be negative.
  JsonWriter& number(long value) {
    writer_.signed_number(value);
    return *this;
  }
  JsonWriter& boolean(bool value) {
    writer_.boolean(value);
    return *this;
  }
  JsonWriter& null() {
    writer_.null();
    return *this;
  }
  // Goes through string(), so an address counts as one value after key().
  JsonWriter& address(FarPtr at) { return string(address_text(at).text); }
  // An owner as the report names it, null outside every block.
  JsonWriter& owner(const Owner& owner) {
    write_owner_value(writer_, owner);
    return *this;
  }
  // "owner" and "owner_kind", as the report's handler objects carry them.
  JsonWriter& owner_members(const Owner& owner) {
    write_owner_members(writer_, owner);
    return *this;
  }
  // Read-only access for the end of a chain, where the caller asks whether writing failed and why.
  const census_report::JsonWriter& writer() const { return writer_; }

 private:
  // The qualified name is needed: inside this unnamed namespace a plain JsonWriter means the
  // wrapper itself.
  census_report::JsonWriter writer_;
};

// --- Text ------------------------------------------------------------------

constexpr size_t MOST_COLUMNS = 79;
// Counts against the 79 columns, so a continuation line has room for 75 characters of text.
constexpr char FOLD_INDENT[] = "    ";

// One line of text, folded at spaces into lines of at most 79 columns, the
// lines after the first indented; a word longer than a line stands alone.
void write_folded(FILE* out, const std::string& line) {
  // Index of the first character not yet printed. It grows with each round, as every cut lies
  // beyond it, and that ends the loop.
  size_t at = 0;
  std::string indent;
  while (indent.size() + line.size() - at > MOST_COLUMNS) {
    const size_t room = MOST_COLUMNS - indent.size();
    // The search starts one past the last column that fits, because the space itself is dropped: a
    // space at at + 79 still gives a full line of 79 characters.
    size_t cut = line.rfind(' ', at + room);
    // No usable space within the room means the word is too long for the line, so the cut moves
    // forward to the space that ends it.
    if (cut == std::string::npos || cut <= at) cut = line.find(' ', at + room);
    // The long word is the last one; what is left goes out whole below the loop.
    if (cut == std::string::npos) break;
    fprintf(out, "%s%s\n", indent.c_str(), line.substr(at, cut - at).c_str());
    // Skips the space at the cut, so it neither ends this line nor starts the next.
    at = cut + 1;
    indent = FOLD_INDENT;
  }
  fprintf(out, "%s%s\n", indent.c_str(), line.substr(at).c_str());
}

// Drops the padding that the fixed-width columns leave on the right. For a line of blanks
// find_last_not_of gives npos, npos + 1 wraps to 0, and the whole text is erased.
std::string trimmed(const char* line) {
  std::string text(line);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Each side's columns: position, handler, units, owner.  With the change
// and the linear address the table keeps within 79 columns.
constexpr char SIDE_COLUMNS[] = "%3s %-9s %5s %-8s";

// One side of a table row in SIDE_COLUMNS' layout. A side without the handler shows "-" as its
// position and blanks padded to the same widths, so the columns to its right stay in line.
std::string side_text(const std::optional<HandlerFacts>& handler) {
  char text[64];
  if (!handler) {
    snprintf(text, sizeof text, SIDE_COLUMNS, "-", "", "", "");
    return text;
  }
  // The numbers become strings first because SIDE_COLUMNS has only %s fields, which lets the
  // headings use the same format.
  const std::string position = std::to_string(handler->position);
  const std::string units = std::to_string(handler->units);
  snprintf(text, sizeof text, SIDE_COLUMNS, position.c_str(), address_text(handler->address).text, units.c_str(),
           owner_text(handler->owner).text);
  return text;
}

// Writes two heading lines and then a row for each pair. Padded to full width a row takes 7 + 2 +
// 6 + 2 + 28 + 2 + 28 = 75 columns.
void write_pairs_text(FILE* out, const Comparison& comparison) {
  char line[160];
  char side_heading[64];
  snprintf(side_heading, sizeof side_heading, SIDE_COLUMNS, "#", "handler", "units", "owner");
  // Measured from the formatted heading, so "before" and "after" stay above their columns if
  // SIDE_COLUMNS changes.
  const int side_width = static_cast<int>(strlen(side_heading));
  snprintf(line, sizeof line, "%-7s  %-6s  %-*s  %s", "", "", side_width, "before", "after");
  fprintf(out, "%s\n", trimmed(line).c_str());
  snprintf(line, sizeof line, "%-7s  %-6s  %s  %s", "change", "linear", side_heading, side_heading);
  fprintf(out, "%s\n", trimmed(line).c_str());
  for (const HandlerPair& pair : comparison.pairs) {
    // A pair without a side before must have one after, as this reads one of them unconditionally.
    const HandlerFacts& either = pair.before ? *pair.before : *pair.after;
    snprintf(line, sizeof line, "%-7s  %06lX  %s  %s", change_name(pair.change),
             static_cast<unsigned long>(either.linear), side_text(pair.before).c_str(), side_text(pair.after).c_str());
    fprintf(out, "%s\n", trimmed(line).c_str());
  }
}

// Words the end of a walk for both text and HTML. The result is plain text, so the HTML writer has
// to escape it.
std::string end_text(const WalkFacts& walk) {
  const EndRecord& end = walk.end;
  const std::string address = address_text(end.address).text;
  switch (end.reason) {
    case EndRecord::SIGNATURE: {
      // Tested first, because a null link ends the chain in the ordinary way and should not be
      // reported as a missing signature.
      if (end.null_link()) return "a null link, 0000:0000, ends the chain";
      // The owner is added in brackets only if names_a_program accepts it; otherwise the sentence
      // has the address alone.
      const std::string owner = names_a_program(walk.end_owner) ? std::string(" (") + walk.end_owner.name + ")" : "";
      return address + owner +
             (walk.near_miss() ? " nearly carries the signature (a near miss)" : " does not carry the signature");
    }
    case EndRecord::LOOP:
      return "the last handler links back to handler " + std::to_string(end.index) + " at " + address + " (a loop)";
    case EndRecord::NOT_IN_DUMP:
      return std::string("the dump does not hold the ") + (end.vector_entry ? "vector entry" : "header") + " at " +
             address;
  }
  // Reached only for a reason outside the three cases, since each of them returns.
  return "";
}

// A walk that ended at the vector entry never learned its head; the question marks keep the shape
// of an address.
std::string head_text(const WalkFacts& walk) {
  return walk.end.vector_entry ? "????:????" : address_text(walk.head).text;
}

// "300 before", "207 after up to the hole".
std::string total_text(const WalkFacts& walk, const char* side) {
  // With an unknown status the walk stopped at a hole, so its total covers only the handlers
  // before it and the words say so.
  return std::to_string(walk.total) + " " + side + (walk.status_known() ? "" : " up to the hole");
}
std::string status_text(const WalkFacts& walk) {
  return walk.status_known() ? std::to_string(walk.status()) : "unknown";
}

// Bare upper-case digits, without prefix or padding: 47 becomes "2F", and the caller adds the "h".
std::string hex_number(unsigned number) {
  char text[8];
  snprintf(text, sizeof text, "%X", number);
  return text;
}

// Both totals are converted before the subtraction, so a smaller total after gives a negative
// number instead of wrapping: 300 before and 207 after give -93.
long difference(const WalkFacts& before, const WalkFacts& after) {
  return static_cast<long>(after.total) - static_cast<long>(before.total);
}

// Order of the report: images, vector, table, ends, totals, exit status, verdicts. Sentences go
// through write_folded; the image lines and the table do not, since folding would break the
// columns.
void write_text(FILE* out, const ComparedImage& before, const ComparedImage& after, const Comparison& comparison) {
  const WalkFacts& old_walk = before.walk;
  const WalkFacts& new_walk = after.walk;
  for (const ComparedImage* image : {&before, &after}) {
    // Comparing with &before tells the sides apart, which works because the list holds pointers to
    // the parameters.
    fputs(image == &before ? "before: " : "after: ", out);
    write_echoed(out, image->label.name);
    fprintf(out, " (%s)\n", image->label.format);
  }
  const std::string old_head = head_text(old_walk), new_head = head_text(new_walk);
  const std::string vector = "vector " + hex_number(new_walk.vector) + "h: entry " + address_text(new_walk.entry).text;
  // The heads are compared as shown, so two walks that both lack the vector entry also take the
  // short "before and after" form.
  write_folded(out, old_head == new_head ? vector + " holds " + new_head + ", before and after"
                                         : vector + " held " + old_head + " before, holds " + new_head + " after");
  write_pairs_text(out, comparison);
  const std::string old_end = end_text(old_walk), new_end = end_text(new_walk);
  // Equal sentences are printed once; any difference in address, owner or reason that shows in the
  // wording gives two lines.
  if (old_end == new_end) {
    write_folded(out, "end, both: " + new_end);
  } else {
    write_folded(out, "end before: " + old_end);
    write_folded(out, "end after: " + new_end);
  }
  char difference_text[16];
  // The + flag prints the sign of a gain too: -93, +12, and +0 for equal totals.
  snprintf(difference_text, sizeof difference_text, "%+ld", difference(old_walk, new_walk));
  write_folded(out, "total " + total_text(old_walk, "before") + ", " + total_text(new_walk, "after") + " (" +
                        difference_text + ")");
  write_folded(out, "exit status " + status_text(old_walk) + " before, " + status_text(new_walk) + " after");
  for (const Verdict& verdict : comparison.verdicts) write_folded(out, "verdict: " + verdict_text(verdict));
}

// --- JSON ------------------------------------------------------------------

void write_image_json(JsonWriter& json, const ImageLabel& label) {
  // Only the label is used here; the facts of the walk follow in later members of the outer
  // object.
  json.open('{').key("image").string(label.name).key("format").string(label.format).close('}');
}

// The linear address is left out because the caller writes it once for the pair. A missing side is
// null.
void write_handler_json(JsonWriter& json, const std::optional<HandlerFacts>& handler) {
  if (!handler) {
    json.null();
    return;
  }
  json.open('{').key("position").number(handler->position).key("address").address(handler->address);
  json.key("unit_count").number(handler->units).key("link").address(handler->link);
  json.owner_members(handler->owner).close('}');
}

void write_end_json(JsonWriter& json, const WalkFacts& walk) {
  // Indexed by the reason's enum value, so the order here must follow EndRecord's, and a new
  // reason needs an entry both here and in end_reason_name.
  static const char* const REASONS[] = {"signature", "loop", "not_in_dump"};
  const EndRecord& end = walk.end;
  json.open('{').key("reason").string(REASONS[end.reason]).key("address").address(end.address);
  // Worked out from the address here instead of being read from the record. The owner that follows
  // is the walk's only for a signature end with a real link; other ends pass an empty Owner.
  json.key("linear").number(static_cast<long>(census::linear_address(end.address)));
  // The end's owner and its kind, as the report's end carries them.
  json.owner_members(end.reason == EndRecord::SIGNATURE && !end.null_link() ? walk.end_owner : Owner{});
  json.key("null_link").boolean(end.null_link()).key("near_miss").boolean(walk.near_miss());
  // Always present, but a number only for a loop, where it is the position of the handler linked
  // back to.
  json.key("index");
  if (end.reason == EndRecord::LOOP) {
    json.number(end.index);
  } else {
    json.null();
  }
  json.close('}');
}

// Adds two members to the object already open, so it can end a case without opening one of its
// own.
void write_counts_json(JsonWriter& json, const Verdict& verdict) {
  json.key("handlers").number(verdict.handlers).key("units").number(verdict.units);
}

// The members each kind names besides "kind" and "text":
//   whole      handler, owner, link, old_head
//   cut        handler, owner, link, old_head, handlers, units
//   ends_walk  header, owner, near_miss, counted_before, handlers, units
//   loop       handler, owner, back_to, index
//   freed      handler, owner, units
//   dangling   handler, owner
//   units      handler, owner, unit_count, was
//   unreached  handlers, units
//   hole       side ("before" | "after"), address, vector_entry
//   unchanged  handlers, units
void write_verdict_members(JsonWriter& json, const Verdict& verdict) {
  // One field can go out under different names: verdict.handler is "header" for ENDS_WALK and
  // "address" for HOLE, and verdict.link is "back_to" for LOOP. A change to what a kind stores has
  // to be followed here.
  switch (verdict.kind) {
    case Verdict::WHOLE:
    case Verdict::CUT:
      json.key("handler").address(verdict.handler).key("owner").owner(verdict.owner);
      json.key("link").address(verdict.link).key("old_head").address(verdict.old_head);
      // WHOLE stops at the link and the old head; a cut also tells how many handlers and units are
      // concerned.
      if (verdict.kind == Verdict::CUT) write_counts_json(json, verdict);
      return;
    case Verdict::ENDS_WALK:
      json.key("header").address(verdict.handler).key("owner").owner(verdict.owner);
      json.key("near_miss").boolean(verdict.near_miss).key("counted_before").boolean(verdict.counted_before);
      write_counts_json(json, verdict);
      return;
    case Verdict::LOOP:
      json.key("handler").address(verdict.handler).key("owner").owner(verdict.owner);
      json.key("back_to").address(verdict.link).key("index").number(verdict.index);
      return;
    case Verdict::FREED:
    case Verdict::DANGLING:
    case Verdict::UNITS:
      json.key("handler").address(verdict.handler).key("owner").owner(verdict.owner);
      // The three kinds share handler and owner. The count is called "units" for FREED but
      // "unit_count" for UNITS, where "was" holds the older number beside it.
      if (verdict.kind == Verdict::FREED) json.key("units").number(verdict.units);
      if (verdict.kind == Verdict::UNITS) json.key("unit_count").number(verdict.units).key("was").number(verdict.old_units);
      return;
    case Verdict::UNREACHED:
    case Verdict::UNCHANGED:
      write_counts_json(json, verdict);
      return;
    case Verdict::HOLE:
      json.key("side").string(verdict.after_side ? "after" : "before").key("address").address(verdict.handler);
      json.key("vector_entry").boolean(verdict.vector_entry);
      return;
  }
}

// Returns nullptr on success, or the writer's refusal. The order of the calls is the order of the
// members in the output.
const char* write_json(FILE* out, const ComparedImage& before, const ComparedImage& after, const Comparison& comparison) {
  const WalkFacts& old_walk = before.walk;
  const WalkFacts& new_walk = after.walk;
  JsonWriter json(out);
  json.open('{');
  json.key("before");
  write_image_json(json, before.label);
  json.key("after");
  write_image_json(json, after.label);
  // Read from the walk after only, as is the entry's address below; the walk before supplies just
  // its head.
  json.key("vector").number(new_walk.vector);
  json.key("entry").open('{').key("address").address(new_walk.entry);
  for (const WalkFacts* walk : {&old_walk, &new_walk}) {
    json.key(walk == &old_walk ? "before" : "after");
    // walk->head is read only if the vector entry was in the dump; otherwise null takes its place.
    if (walk->end.vector_entry) {
      json.null();
    } else {
      json.address(walk->head);
    }
  }
  json.close('}');
  json.key("handlers").open('[');
  for (const HandlerPair& pair : comparison.pairs) {
    // Gives the pair its linear address from whichever side exists, the one before first.
    const HandlerFacts& either = pair.before ? *pair.before : *pair.after;
    json.open('{').key("change").string(change_name(pair.change)).key("linear").number(either.linear);
    json.key("before");
    write_handler_json(json, pair.before);
    json.key("after");
    write_handler_json(json, pair.after);
    json.close('}');
  }
  json.close(']');
  json.key("end").open('{').key("before");
  write_end_json(json, old_walk);
  json.key("after");
  write_end_json(json, new_walk);
  json.close('}');
  json.key("total").open('{').key("before").number(old_walk.total).key("after").number(new_walk.total);
  json.key("difference").number(difference(old_walk, new_walk)).close('}');
  json.key("status").open('{');
  for (const WalkFacts* walk : {&old_walk, &new_walk}) {
    json.key(walk == &old_walk ? "before" : "after");
    // A walk with a hole has no known status, and null keeps that apart from a status of 0.
    if (walk->status_known()) {
      json.number(walk->status());
    } else {
      json.null();
    }
  }
  json.close('}');
  json.key("verdict").open('[');
  for (const Verdict& verdict : comparison.verdicts) {
    json.open('{').key("kind").string(verdict_kind_name(verdict.kind));
    json.key("text").string(verdict_text(verdict).c_str());
    // Called while the verdict's object is still open, so the members of its kind follow "kind"
    // and "text".
    write_verdict_members(json, verdict);
    json.close('}');
  }
  json.close(']').close('}');
  // The one check for the whole object; until here the chained calls carry on regardless. The
  // newline is written past the JsonWriter, and only for a complete object.
  if (json.writer().failed()) return json.writer().refusal();
  fputc('\n', out);
  return nullptr;
}

// --- HTML ------------------------------------------------------------------

constexpr char PAGE_STYLE[] =
    "body{font:15px/1.4 sans-serif;margin:24px;color:#222;background:#fff}"
    "h1{font-size:22px}h2{font-size:18px;margin-top:24px}"
    "table.chains{border-collapse:separate;border-spacing:0 4px}"
    "th{text-align:left;padding:4px 12px;font-weight:600}"
    "td{padding:0 12px;vertical-align:middle}"
    "td.linear{font-family:monospace;color:#666;text-align:center}"
    "td.side{width:300px}"
    ".handler,.end{border:1px solid #9aa;border-left:6px solid #4e79a7;border-radius:4px;padding:4px 8px;"
    "background:#e3ecf6;font-family:monospace}"
    ".handler span{margin-right:10px}"
    ".end{border-left-color:#777;background:#f3f3f3;font-family:sans-serif}"
    "tr.added td.after .handler{border-left-color:#2e8540;background:#e2f3e5}"
    "tr.gone td.before .handler{border-left-color:#c0392b;background:#fbe4e1;text-decoration:line-through}"
    "tr.units .handler{border-left-color:#d4a017;background:#fbf3d9}"
    "tr.unknown .handler{border-left-color:#999;background:#eee}"
    ".change{font-weight:600;font-family:sans-serif;text-decoration:none}"
    "tr.mark td{padding:6px 12px;border-top:3px dashed #c0392b;color:#c0392b;font-weight:600}"
    "tr.mark.whole td{border-top-color:#2e8540;color:#2e8540}"
    "tr.mark.loop td{border-top-color:#e8710a;color:#e8710a}"
    "p.total span{font-size:20px;margin-right:24px}"
    "ul.verdict li{margin:4px 0}";

// A handler's box on its side of the table, or nothing.
void write_handler_cell(FILE* out, const char* side, const std::optional<HandlerFacts>& handler) {
  // The cell is written even when there is no handler, so the row keeps its three columns and the
  // side its width.
  fprintf(out, "<td class=\"side %s\">", side);
  if (handler) {
    // Address and position appear both as data attributes and as visible text. The owner's text
    // passes through html_text, as it goes into markup.
    fprintf(out,
            "<div class=\"handler\" data-position=\"%lu\" data-address=\"%s\"><span class=\"address\">%s</span>"
            "<span class=\"position\">#%lu</span><span class=\"units\">%u units</span>"
            "<span class=\"owner\">%s</span></div>",
            static_cast<unsigned long>(handler->position), address_text(handler->address).text,
            address_text(handler->address).text, static_cast<unsigned long>(handler->position), handler->units,
            html_text(owner_text(handler->owner).text).c_str());
  }
  fputs("</td>", out);
}

// Where a verdict is drawn in the table: after the pair it follows, or
// nowhere (it is listed under the table only).  A cut or a whole link
// stands under the handler whose link it is; a loop under the handler that
// closes it; a header that now ends the walk under the last handler the
// walk after reaches.
bool drawn_after(const Verdict& verdict, const HandlerPair& pair, bool last_reached) {
  // The address is compared with the pair's side after, so a handler that is gone never carries a
  // mark. ENDS_WALK ignores the pair and relies on the caller to say which row is the last one
  // reached.
  switch (verdict.kind) {
    case Verdict::WHOLE:
    case Verdict::CUT:
    case Verdict::LOOP:
      return pair.after && pair.after->address == verdict.handler;
    case Verdict::ENDS_WALK:
      return last_reached;
    default:
      return false;
  }
}

void write_mark_row(FILE* out, const Verdict& verdict) {
  // The kind's name is also the row's class: PAGE_STYLE colours mark.whole and mark.loop, and
  // other kinds keep the red of tr.mark. The cell spans all three columns.
  fprintf(out, "<tr class=\"mark %s\" data-kind=\"%s\"><td colspan=\"3\">%s</td></tr>\n",
          verdict_kind_name(verdict.kind), verdict_kind_name(verdict.kind), html_text(verdict_text(verdict).c_str()).c_str());
}

const char* end_reason_name(const WalkFacts& walk) {
  // Gives the same words as the JSON "reason" and has the same need: the order must match the
  // enum.
  static const char* const REASONS[] = {"signature", "loop", "not_in_dump"};
  return REASONS[walk.end.reason];
}

void write_pairs_html(FILE* out, const WalkFacts& after, const Comparison& comparison) {
  // Starts as an index no pair has, so if no pair has a side after, no row counts as the last
  // reached.
  size_t last_reached = comparison.pairs.size();  // the last pair with a side after
  for (size_t i = 0; i < comparison.pairs.size(); ++i) {
    if (comparison.pairs[i].after) last_reached = i;
  }
  // One flag for each verdict, so a mark is drawn once even if a later row would match it too.
  std::vector<bool> drawn(comparison.verdicts.size(), false);
  // Draws the marks that belong under the given row. A null pair means the place above the first
  // row, where only ENDS_WALK is accepted and the second argument is not used.
  const auto marks_after = [&](const HandlerPair* pair, bool last) {
    for (size_t v = 0; v < comparison.verdicts.size(); ++v) {
      const Verdict& verdict = comparison.verdicts[v];
      if (drawn[v]) continue;
      if (pair != nullptr ? !drawn_after(verdict, *pair, last) : verdict.kind != Verdict::ENDS_WALK) continue;
      write_mark_row(out, verdict);
      drawn[v] = true;
    }
  };
  // With no handler reached after, there is no row for ENDS_WALK to stand under, so its mark opens
  // the table.
  if (after.handlers.empty()) marks_after(nullptr, true);
  for (size_t i = 0; i < comparison.pairs.size(); ++i) {
    const HandlerPair& pair = comparison.pairs[i];
    const HandlerFacts& either = pair.before ? *pair.before : *pair.after;
    // The change's name becomes the row's class, which PAGE_STYLE's tr.added, tr.gone, tr.units
    // and tr.unknown rules select on; renaming a change means changing the style as well.
    fprintf(out, "<tr class=\"pair %s\" data-change=\"%s\" data-linear=\"%06lX\">", change_name(pair.change),
            change_name(pair.change), static_cast<unsigned long>(either.linear));
    write_handler_cell(out, "before", pair.before);
    fprintf(out, "<td class=\"linear\">%06lX<br><span class=\"change\">%s</span></td>",
            static_cast<unsigned long>(either.linear), change_name(pair.change));
    write_handler_cell(out, "after", pair.after);
    fputs("</tr>\n", out);
    // Must follow the row's closing tag, as each mark is a row of its own. If the sides after are
    // in rows 0 and 2 of four, an ENDS_WALK mark comes under row 2, above the gone handler in row
    // 3.
    marks_after(&pair, i == last_reached);
  }
}

// Writes a page that stands alone, with its style inside it. The image's name and format, the ends
// and the verdicts pass through html_text before they reach the markup.
void write_html(FILE* out, const ComparedImage& before, const ComparedImage& after, const Comparison& comparison) {
  const WalkFacts& old_walk = before.walk;
  const WalkFacts& new_walk = after.walk;
  fputs("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>census-report: before and after</title>\n<style>",
        out);
  fputs(PAGE_STYLE, out);
  fputs("</style>\n</head>\n<body>\n<h1>census-report: before and after</h1>\n<p class=\"images\">", out);
  for (const ComparedImage* image : {&before, &after}) {
    fprintf(out, "<span class=\"%s\">%s: %s (%s)</span><br>", image == &before ? "before" : "after",
            image == &before ? "before" : "after", html_text(image->label.name).c_str(),
            html_text(image->label.format).c_str());
  }
  fputs("</p>\n", out);
  fprintf(out, "<p class=\"entry\">vector %Xh: entry %s held %s before, holds %s after</p>\n", new_walk.vector,
          address_text(new_walk.entry).text, head_text(old_walk).c_str(), head_text(new_walk).c_str());
  fputs("<table class=\"chains\">\n<thead><tr><th>before</th><th>linear</th><th>after</th></tr></thead>\n<tbody>\n",
        out);
  // Adds rows to the tbody opened just above; the row with both ends comes after them and closes
  // the table.
  write_pairs_html(out, new_walk, comparison);
  fputs("<tr class=\"ends\">", out);
  for (const WalkFacts* walk : {&old_walk, &new_walk}) {
    fprintf(out, "<td class=\"side %s\"><div class=\"end\" data-reason=\"%s\">end: %s</div></td>",
            walk == &old_walk ? "before" : "after", end_reason_name(*walk), html_text(end_text(*walk).c_str()).c_str());
    // An empty cell under "linear" keeps the end of the walk after in the third column.
    if (walk == &old_walk) fputs("<td></td>", out);
  }
  fputs("</tr>\n</tbody>\n</table>\n", out);
  fprintf(out, "<p class=\"total\"><span class=\"sum\">total %s, %s (%+ld)</span>", total_text(old_walk, "before").c_str(),
          total_text(new_walk, "after").c_str(), difference(old_walk, new_walk));
  fprintf(out, "<span class=\"status\">exit status %s before, %s after</span></p>\n", status_text(old_walk).c_str(),
          status_text(new_walk).c_str());
  fputs("<h2>verdict</h2>\n<ul class=\"verdict\">\n", out);
  // Lists every verdict, including those already drawn as marks in the table, so the list is
  // complete without it.
  for (const Verdict& verdict : comparison.verdicts) {
    fprintf(out, "<li data-kind=\"%s\">%s</li>\n", verdict_kind_name(verdict.kind),
            html_text(verdict_text(verdict).c_str()).c_str());
  }
  fputs("</ul>\n</body>\n</html>\n", out);
}

}  // namespace

// Returns nullptr or, for JSON alone, the reason the writer refused. Text and HTML have no refusal
// to pass on, so they break out to the common return.
const char* write_comparison(FILE* out, ComparisonFormat format, const ComparedImage& before,
                             const ComparedImage& after, const Comparison& comparison) {
  switch (format) {
    case ComparisonFormat::TEXT: write_text(out, before, after, comparison); break;
    case ComparisonFormat::JSON: return write_json(out, before, after, comparison);
    case ComparisonFormat::HTML: write_html(out, before, after, comparison); break;
  }
  return nullptr;
}

}  // namespace census_report
