// A JSON writer that places the punctuation itself: its caller names the
// members and values, in order, and the writer puts the commas (", "), the
// colons (": "), the quotes and the escapes.  Strings are escaped as
// write_json_string (quoting.h) escapes them.
//
//   JsonWriter json(out);
//   {
//     JsonWriter::Scope report = json.object();   // {
//     json.member("total");
//     json.number(300);                           // "total": 300
//     JsonWriter::Scope handlers = json.array("handlers");
//     ...
//   }                                             // ]}
//
// It cannot write bad JSON.  It keeps the kind of every object and array
// open (up to MOST_DEPTH deep, one byte each, so a value of any length is
// written in constant memory) and refuses a call that JSON does not allow
// there: closing what is not open or is of the other kind, nesting past
// MOST_DEPTH, a value in an object without its member's name, a name
// outside an object or twice, closing an object whose last name has no
// value.  A refused call writes nothing and leaves the writer failed: every
// later call writes nothing either, so what stands in the stream is always
// the start of well-formed JSON.  The caller tests failed() and reports the
// text as incomplete (census-report says so and exits with 1) rather than
// hand it on as a whole.  Values at the outermost level follow one another
// as the caller separates them (one per line).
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

  // Whether a call was refused; what it refused, in a few words ("" while
  // none is).
  bool failed() const { return refused_ != nullptr; }
  const char* refusal() const { return refused_ != nullptr ? refused_ : ""; }
  // Whether every object and array opened is closed again, and no call
  // was refused: the text written is whole.
  bool complete() const { return !failed() && depth_ == 0 && !after_name_; }

  // An object or an array closed when the scope that holds it ends.
  class [[nodiscard]] Scope {
   public:
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { object_ ? writer_.end_object() : writer_.end_array(); }

   private:
    friend class JsonWriter;
    Scope(JsonWriter& writer, bool object) : writer_(writer), object_(object) {}
    JsonWriter& writer_;
    bool object_;
  };
  Scope object() { return begin_object(), Scope(*this, true); }
  Scope array() { return begin_array(), Scope(*this, false); }
  // The same, as the member `name` of the object open now.
  Scope object(const char* name) { return member(name), object(); }
  Scope array(const char* name) { return member(name), array(); }

 private:
  // Each refuses the call (and returns false) unless it is allowed now.
  bool before_value();
  void open(char bracket);
  void close(char bracket);
  void refuse(const char* what) {
    if (refused_ == nullptr) refused_ = what;
  }

  FILE* out_;
  int depth_ = 0;
  char open_[MOST_DEPTH] = {};  // '{' or '[' for each level open
  bool has_items_[MOST_DEPTH] = {};
  bool after_name_ = false;
  const char* refused_ = nullptr;
};

}  // namespace census_report

#endif
