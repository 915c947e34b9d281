// The JSON writer: the punctuation it places, and the calls it refuses
// rather than write bad JSON.
#include "report/json_writer.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <functional>
#include <string>

#include "tests/support/json_check.h"
#include "tests/support/written_text.h"

namespace {

using census_report::JsonWriter;

// What the calls write, and the writer as they leave it.
struct Written {
  std::string text;
  bool failed;
  bool complete;
  std::string refusal;
};
Written write_with(const std::function<void(JsonWriter&)>& calls) {
  Written written{};
  written.text = census_test::written_text([&](FILE* out) {
    JsonWriter json(out);
    calls(json);
    written.failed = json.failed();
    written.complete = json.complete();
    written.refusal = json.refusal();
  });
  return written;
}

// The writer places the punctuation: commas between members and between
// elements, at every depth, colons after names, quotes and escapes.
TEST(JsonWriter, PlacesThePunctuationItself) {
  const Written written = write_with([](JsonWriter& json) {
    json.begin_object();
    json.member("a");
    json.begin_array();
    json.number(1);
    json.begin_object();
    json.end_object();
    json.begin_array();
    json.end_array();
    json.string("x\"y\n");
    json.end_array();
    json.member("b\\");
    json.null();
    json.member("c");
    json.signed_number(-1);
    json.member("d");
    json.begin_object();
    json.member("e");
    json.boolean(false);
    json.end_object();
    json.end_object();
  });
  EXPECT_EQ(written.text, R"({"a": [1, {}, [], "x\"y\n"], "b\\": null, "c": -1, "d": {"e": false}})");
  EXPECT_FALSE(written.failed);
  EXPECT_TRUE(written.complete);
  EXPECT_EQ(written.refusal, "");
}

// A scope closes what it opened, innermost first, whatever way it ends.
TEST(JsonWriter, ScopesCloseWhatTheyOpened) {
  const Written written = write_with([](JsonWriter& json) {
    JsonWriter::Scope report = json.object();
    json.member("total");
    json.number(300);
    {
      JsonWriter::Scope handlers = json.array("handlers");
      for (unsigned long units : {200ul, 100ul}) {
        JsonWriter::Scope handler = json.object();
        json.member("unit_count");
        json.number(units);
      }
      JsonWriter::Scope empty = json.array();
    }
    JsonWriter::Scope end = json.object("end");
    json.member("reason");
    json.string("loop");
  });
  EXPECT_EQ(written.text,
            R"({"total": 300, "handlers": [{"unit_count": 200}, {"unit_count": 100}, []], "end": {"reason": "loop"}})");
  EXPECT_TRUE(written.complete);
}

// Sixteen levels nest; the seventeenth is refused, and the writer writes
// nothing more: what it wrote is the start of JSON, never bad JSON.
TEST(JsonWriter, NestsSixteenDeepAndRefusesTheSeventeenth) {
  const Written sixteen = write_with([](JsonWriter& json) {
    for (int i = 0; i < 16; ++i) json.begin_array();
    json.number(1);
    json.number(2);
    for (int i = 0; i < 16; ++i) json.end_array();
  });
  EXPECT_EQ(sixteen.text, std::string(16, '[') + "1, 2" + std::string(16, ']'));
  EXPECT_TRUE(sixteen.complete);
  EXPECT_TRUE(census_test::JsonCheck::valid(sixteen.text));

  const Written seventeen = write_with([](JsonWriter& json) {
    for (int i = 0; i < 17; ++i) json.begin_array();
    json.number(1);
    json.number(2);
    for (int i = 0; i < 17; ++i) json.end_array();
  });
  EXPECT_EQ(seventeen.text, std::string(16, '['));
  EXPECT_TRUE(seventeen.failed);
  EXPECT_FALSE(seventeen.complete);
  EXPECT_EQ(seventeen.refusal, "objects and arrays nested past 16 deep");
}

// Each call JSON does not allow where it comes is refused: the text stops
// before it, and the first refusal is the one named.
TEST(JsonWriter, RefusesWhatWouldBreakTheJson) {
  const struct {
    const char* name;
    std::function<void(JsonWriter&)> calls;
    const char* text;  // all that is written
    const char* refusal;
  } cases[] = {
      {"an array's end closing an object", [](JsonWriter& j) { j.begin_object(), j.end_array(), j.end_object(); }, "{",
       "the end of an array that is not open"},
      {"an object's end closing an array", [](JsonWriter& j) { j.begin_array(), j.number(1), j.end_object(); }, "[1",
       "the end of an object that is not open"},
      {"an end with nothing open", [](JsonWriter& j) { j.null(), j.end_array(), j.null(); }, "null",
       "the end of an array that is not open"},
      {"a value in an object without its name", [](JsonWriter& j) { j.begin_object(), j.number(1), j.end_object(); }, "{",
       "a value in an object without its member's name"},
      {"an object in an object without its name",
       [](JsonWriter& j) { j.begin_object(), j.member("a"), j.null(), j.begin_object(); }, R"({"a": null)",
       "a value in an object without its member's name"},
      {"a name in an array", [](JsonWriter& j) { j.begin_array(), j.member("a"), j.null(); }, "[",
       "a member's name outside an object"},
      {"a name with nothing open", [](JsonWriter& j) { j.member("a"), j.null(); }, "",
       "a member's name outside an object"},
      {"a name twice", [](JsonWriter& j) { j.begin_object(), j.member("a"), j.member("b"), j.null(); }, R"({"a": )",
       "a member's name where its value belongs"},
      {"an object closed after a name", [](JsonWriter& j) { j.begin_object(), j.member("a"), j.end_object(); },
       R"({"a": )", "the end of an object whose last member has no value"},
      {"a scope that ends inside the wrong kind",
       [](JsonWriter& j) {
         JsonWriter::Scope outer = j.array();
         j.begin_object();
       },
       "[{", "the end of an array that is not open"},
  };
  for (const auto& c : cases) {
    const Written written = write_with(c.calls);
    EXPECT_EQ(written.text, c.text) << c.name;
    EXPECT_TRUE(written.failed) << c.name;
    EXPECT_FALSE(written.complete) << c.name;
    EXPECT_EQ(written.refusal, c.refusal) << c.name;
  }
}

// Values at the outermost level follow one another, as the report's
// objects do one per line.
TEST(JsonWriter, WritesOneValueAfterAnotherAtTheOutermostLevel) {
  const Written written = write_with([](JsonWriter& json) {
    json.begin_object();
    json.end_object();
    json.number(7);
  });
  EXPECT_EQ(written.text, "{}7");
  EXPECT_TRUE(written.complete);
}

}  // namespace
