/*
 * Streams JSON to a FILE: names, values and opening brackets all pass through before_value, which
 * decides whether a comma is due. Calls must come in document order, as nothing here checks
 * nesting or names.
 */
#include "report/json_writer.h"

#include "report/quoting.h"

namespace census_report {

void JsonWriter::before_value() {
  if (after_name_) {
    // The name already took the comma, so its value takes none: {"a": 1, "b": 2} gets one, before
    // "b".
    after_name_ = false;
    return;
  }
  if (depth_ > 0) {
    if (has_items_[depth_ - 1]) fputs(", ", out_);
    has_items_[depth_ - 1] = true;
  }
}

void JsonWriter::open(char bracket) {
  before_value();
  fputc(bracket, out_);
  // Clears what an earlier sibling left at this depth; otherwise [[1], [2]] would have a comma
  // before the 2.
  if (depth_ < MOST_DEPTH) has_items_[depth_] = false;
  ++depth_;
}

void JsonWriter::close(char bracket) {
  // The parent's flag was set on opening, so the next sibling gets its comma.
  --depth_;
  fputc(bracket, out_);
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::member(const char* name) {
  before_value();
  write_json_string(out_, name);
  fputs(": ", out_);
  // Set only after before_value, which would otherwise consume it and drop the comma before this
  // name.
  after_name_ = true;
}

void JsonWriter::string(const char* text) {
  before_value();
  write_json_string(out_, text);
}

void JsonWriter::number(unsigned long value) {
  before_value();
  fprintf(out_, "%lu", value);
}

void JsonWriter::signed_number(long value) {
  before_value();
  fprintf(out_, "%ld", value);
}

void JsonWriter::boolean(bool value) {
  before_value();
  fputs(value ? "true" : "false", out_);
}

void JsonWriter::null() {
  before_value();
  fputs("null", out_);
}

}  // namespace census_report
