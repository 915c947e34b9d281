// A JSON writer that places the punctuation itself: its caller names the
// members and values, in order, and the writer puts the commas (", "), the
// colons (": "), the quotes and the escapes.  Objects and arrays nest up to
// MOST_DEPTH deep; the writer keeps one flag per level, so a value of any
// length is written in constant memory.  Strings are escaped as
// write_json_string (quoting.h) escapes them.
#ifndef CENSUS_REPORT_JSON_WRITER_H
#define CENSUS_REPORT_JSON_WRITER_H

#include <stdint.h>
#include <stdio.h>

namespace census_report {

class JsonWriter {
 public:
  static constexpr int MOST_DEPTH = 16;
  explicit JsonWriter(FILE* out) : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The next value is the member `name` of the object open now.
  void member(const char* name);

  void string(const char* text);
  void number(unsigned long value);
  void signed_number(long value);
  void boolean(bool value);
  void null();

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);

  FILE* out_;
  int depth_ = 0;
  bool has_items_[MOST_DEPTH] = {};
  bool after_name_ = false;
};

}  // namespace census_report

#endif
