#include "report/compare_output.h"

#include <string.h>

#include <string>

#include "census/census.h"
#include "report/quoting.h"

namespace census_report {

namespace {

// Writes JSON values and places the punctuation between them itself.
class JsonWriter {
 public:
  explicit JsonWriter(FILE* out) : out_(out) {}

  JsonWriter& open(char bracket) {
    separate();
    fputc(bracket, out_);
    first_ = true;
    return *this;
  }
  JsonWriter& close(char bracket) {
    fputc(bracket, out_);
    first_ = false;
    return *this;
  }
  JsonWriter& key(const char* name) {
    separate();
    write_json_string(out_, name);
    fputs(": ", out_);
    after_key_ = true;
    return *this;
  }
  JsonWriter& string(const char* text) {
    separate();
    write_json_string(out_, text);
    return *this;
  }
  JsonWriter& number(long value) {
    separate();
    fprintf(out_, "%ld", value);
    return *this;
  }
  JsonWriter& boolean(bool value) {
    separate();
    fputs(value ? "true" : "false", out_);
    return *this;
  }
  JsonWriter& null() {
    separate();
    fputs("null", out_);
    return *this;
  }
  JsonWriter& address(FarPtr at) { return string(address_text(at).text); }
  // An owner as the report names it, null for `-` (in no block).
  JsonWriter& owner(const OwnerName& name) { return strcmp(name.text, "-") == 0 ? null() : string(name.text); }

 private:
  void separate() {
    if (after_key_) {
      after_key_ = false;
    } else if (!first_) {
      fputs(", ", out_);
    }
    first_ = false;
  }

  FILE* out_;
  bool first_ = true;
  bool after_key_ = false;
};

// --- Text ------------------------------------------------------------------

constexpr size_t MOST_COLUMNS = 79;
constexpr char FOLD_INDENT[] = "    ";

// One line of text, folded at spaces into lines of at most 79 columns, the
// lines after the first indented; a word longer than a line stands alone.
void write_folded(FILE* out, const std::string& line) {
  size_t at = 0;
  std::string indent;
  while (indent.size() + line.size() - at > MOST_COLUMNS) {
    const size_t room = MOST_COLUMNS - indent.size();
    size_t cut = line.rfind(' ', at + room);
    if (cut == std::string::npos || cut <= at) cut = line.find(' ', at + room);
    if (cut == std::string::npos) break;
    fprintf(out, "%s%s\n", indent.c_str(), line.substr(at, cut - at).c_str());
    at = cut + 1;
    indent = FOLD_INDENT;
  }
  fprintf(out, "%s%s\n", indent.c_str(), line.substr(at).c_str());
}

std::string trimmed(const char* line) {
  std::string text(line);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Each side's columns: position, handler, units, owner.  With the change
// and the linear address the table keeps within 79 columns.
constexpr char SIDE_COLUMNS[] = "%3s %-9s %5s %-8s";

std::string side_text(const std::optional<HandlerFacts>& handler) {
  char text[64];
  if (!handler) {
    snprintf(text, sizeof text, SIDE_COLUMNS, "-", "", "", "");
    return text;
  }
  const std::string position = std::to_string(handler->position);
  const std::string units = std::to_string(handler->units);
  snprintf(text, sizeof text, SIDE_COLUMNS, position.c_str(), address_text(handler->address).text, units.c_str(),
           handler->owner.text);
  return text;
}

void write_pairs_text(FILE* out, const Comparison& comparison) {
  char line[160];
  char side_heading[64];
  snprintf(side_heading, sizeof side_heading, SIDE_COLUMNS, "#", "handler", "units", "owner");
  const int side_width = static_cast<int>(strlen(side_heading));
  snprintf(line, sizeof line, "%-7s  %-6s  %-*s  %s", "", "", side_width, "before", "after");
  fprintf(out, "%s\n", trimmed(line).c_str());
  snprintf(line, sizeof line, "%-7s  %-6s  %s  %s", "change", "linear", side_heading, side_heading);
  fprintf(out, "%s\n", trimmed(line).c_str());
  for (const HandlerPair& pair : comparison.pairs) {
    const HandlerFacts& either = pair.before ? *pair.before : *pair.after;
    snprintf(line, sizeof line, "%-7s  %06lX  %s  %s", change_name(pair.change),
             static_cast<unsigned long>(either.linear), side_text(pair.before).c_str(), side_text(pair.after).c_str());
    fprintf(out, "%s\n", trimmed(line).c_str());
  }
}

std::string end_text(const WalkFacts& walk) {
  const ChainEnd& end = walk.end;
  const std::string address = address_text(end.address).text;
  switch (end.reason) {
    case ChainEnd::SIGNATURE: {
      if (end.null_link()) return "a null link, 0000:0000, ends the chain";
      const std::string owner = names_a_program(walk.end_owner) ? std::string(" (") + walk.end_owner.text + ")" : "";
      return address + owner +
             (walk.near_miss ? " nearly carries the signature (a near miss)" : " does not carry the signature");
    }
    case ChainEnd::LOOP:
      return "the last handler links back to handler " + std::to_string(end.index) + " at " + address + " (a loop)";
    case ChainEnd::NOT_IN_DUMP:
      return std::string("the dump does not hold the ") + (end.vector_entry ? "vector entry" : "header") + " at " +
             address;
  }
  return "";
}

std::string head_text(const WalkFacts& walk) {
  return walk.end.vector_entry ? "????:????" : address_text(walk.head).text;
}

// "300 before", "207 after up to the hole".
std::string total_text(const WalkFacts& walk, const char* side) {
  return std::to_string(walk.total) + " " + side + (walk.status_known() ? "" : " up to the hole");
}
std::string status_text(const WalkFacts& walk) {
  return walk.status_known() ? std::to_string(walk.status()) : "unknown";
}

std::string hex_number(unsigned number) {
  char text[8];
  snprintf(text, sizeof text, "%X", number);
  return text;
}

long difference(const WalkFacts& before, const WalkFacts& after) {
  return static_cast<long>(after.total) - static_cast<long>(before.total);
}

void write_text(FILE* out, const ComparedImage& before, const ComparedImage& after, const Comparison& comparison) {
  const WalkFacts& old_walk = before.walk;
  const WalkFacts& new_walk = after.walk;
  for (const ComparedImage* image : {&before, &after}) {
    fputs(image == &before ? "before: " : "after: ", out);
    write_echoed(out, image->label.name);
    fprintf(out, " (%s)\n", image->label.format);
  }
  const std::string old_head = head_text(old_walk), new_head = head_text(new_walk);
  const std::string vector = "vector " + hex_number(new_walk.vector) + "h: entry " + address_text(new_walk.entry).text;
  write_folded(out, old_head == new_head ? vector + " holds " + new_head + ", before and after"
                                         : vector + " held " + old_head + " before, holds " + new_head + " after");
  write_pairs_text(out, comparison);
  const std::string old_end = end_text(old_walk), new_end = end_text(new_walk);
  if (old_end == new_end) {
    write_folded(out, "end, both: " + new_end);
  } else {
    write_folded(out, "end before: " + old_end);
    write_folded(out, "end after: " + new_end);
  }
  char difference_text[16];
  snprintf(difference_text, sizeof difference_text, "%+ld", difference(old_walk, new_walk));
  write_folded(out, "total " + total_text(old_walk, "before") + ", " + total_text(new_walk, "after") + " (" +
                        difference_text + ")");
  write_folded(out, "exit status " + status_text(old_walk) + " before, " + status_text(new_walk) + " after");
  for (const Verdict& verdict : comparison.verdicts) write_folded(out, "verdict: " + verdict_text(verdict));
}

// --- JSON ------------------------------------------------------------------

void write_image_json(JsonWriter& json, const ImageLabel& label) {
  json.open('{').key("image").string(label.name).key("format").string(label.format).close('}');
}

void write_handler_json(JsonWriter& json, const std::optional<HandlerFacts>& handler) {
  if (!handler) {
    json.null();
    return;
  }
  json.open('{').key("position").number(handler->position).key("address").address(handler->address);
  json.key("unit_count").number(handler->units).key("link").address(handler->link);
  json.key("owner").owner(handler->owner).close('}');
}

void write_end_json(JsonWriter& json, const WalkFacts& walk) {
  static const char* const REASONS[] = {"signature", "loop", "not_in_dump"};
  const ChainEnd& end = walk.end;
  json.open('{').key("reason").string(REASONS[end.reason]).key("address").address(end.address);
  json.key("linear").number(static_cast<long>(census::linear_address(end.address)));
  json.key("owner");
  if (end.reason == ChainEnd::SIGNATURE && !end.null_link()) {
    json.owner(walk.end_owner);
  } else {
    json.null();
  }
  json.key("null_link").boolean(end.null_link()).key("near_miss").boolean(walk.near_miss);
  json.key("index");
  if (end.reason == ChainEnd::LOOP) {
    json.number(end.index);
  } else {
    json.null();
  }
  json.close('}');
}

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
  switch (verdict.kind) {
    case Verdict::WHOLE:
    case Verdict::CUT:
      json.key("handler").address(verdict.handler).key("owner").owner(verdict.owner);
      json.key("link").address(verdict.link).key("old_head").address(verdict.old_head);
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

void write_json(FILE* out, const ComparedImage& before, const ComparedImage& after, const Comparison& comparison) {
  const WalkFacts& old_walk = before.walk;
  const WalkFacts& new_walk = after.walk;
  JsonWriter json(out);
  json.open('{');
  json.key("before");
  write_image_json(json, before.label);
  json.key("after");
  write_image_json(json, after.label);
  json.key("vector").number(new_walk.vector);
  json.key("entry").open('{').key("address").address(new_walk.entry);
  for (const WalkFacts* walk : {&old_walk, &new_walk}) {
    json.key(walk == &old_walk ? "before" : "after");
    if (walk->end.vector_entry) {
      json.null();
    } else {
      json.address(walk->head);
    }
  }
  json.close('}');
  json.key("handlers").open('[');
  for (const HandlerPair& pair : comparison.pairs) {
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
    write_verdict_members(json, verdict);
    json.close('}');
  }
  json.close(']').close('}');
  fputc('\n', out);
}

}  // namespace

void write_comparison(FILE* out, ReportFormat format, const ComparedImage& before, const ComparedImage& after,
                      const Comparison& comparison) {
  if (format == ReportFormat::JSON) {
    write_json(out, before, after, comparison);
  } else {
    write_text(out, before, after, comparison);
  }
}

}  // namespace census_report
