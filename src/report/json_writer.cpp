/*
 * Checks each call against a stack of open brackets before writing. Values and opening brackets
 * pass through before_value, names through member and closing brackets through close. A name sets
 * after_name_ and the value after it clears it. The first refusal is kept and stops all later
 * output.
 */
#include "report/json_writer.h"

#include "report/quoting.h"

namespace census_report {

static_assert(JsonWriter::MOST_DEPTH == 16, "the refusal of a deeper nesting names its depth");

bool JsonWriter::before_value() {
  if (failed()) return false;
  // Tested first: member has already written the comma, and the object test below would refuse the
  // value.
  if (after_name_) {
    after_name_ = false;
    return true;
  }
  if (depth_ == 0) return true;
  if (open_[depth_ - 1] == '{') {
    refuse("a value in an object without its member's name");
    return false;
  }
  if (has_items_[depth_ - 1]) fputs(", ", out_);
  has_items_[depth_ - 1] = true;
  return true;
}

void JsonWriter::open(char bracket) {
  // Comes before before_value so that no comma is written for a refused bracket; before_value then
  // sees the failure and ends the call.
  if (!failed() && depth_ == MOST_DEPTH) refuse("objects and arrays nested past 16 deep");
  if (!before_value()) return;
  fputc(bracket, out_);
  open_[depth_] = bracket;
  // Levels are reused, so a mark left by an earlier list would put a comma before the first item.
  has_items_[depth_] = false;
  ++depth_;
}

void JsonWriter::close(char bracket) {
  if (failed()) return;
  const char opening = bracket == '}' ? '{' : '[';
  if (depth_ == 0 || open_[depth_ - 1] != opening) {
    refuse(bracket == '}' ? "the end of an object that is not open" : "the end of an array that is not open");
    return;
  }
  if (after_name_) {
    refuse("the end of an object whose last member has no value");
    return;
  }
  --depth_;
  fputc(bracket, out_);
}

void JsonWriter::begin_object() { open('{'); }
void JsonWriter::end_object() { close('}'); }
void JsonWriter::begin_array() { open('['); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::member(const char* name) {
  if (failed()) return;
  if (depth_ == 0 || open_[depth_ - 1] != '{' || after_name_) {
    refuse(after_name_ ? "a member's name where its value belongs" : "a member's name outside an object");
    return;
  }
  // The comma goes before the name, as in "total": 300, "status": 0.
  if (has_items_[depth_ - 1]) fputs(", ", out_);
  has_items_[depth_ - 1] = true;
  write_json_string(out_, name);
  fputs(": ", out_);
  after_name_ = true;
}

void JsonWriter::string(const char* text) {
  if (before_value()) write_json_string(out_, text);
}

void JsonWriter::number(unsigned long value) {
  if (before_value()) fprintf(out_, "%lu", value);
}

void JsonWriter::signed_number(long value) {
  if (before_value()) fprintf(out_, "%ld", value);
}

void JsonWriter::boolean(bool value) {
  if (before_value()) fputs(value ? "true" : "false", out_);
}

void JsonWriter::null() {
  if (before_value()) fputs("null", out_);
}

}  // namespace census_report
