// Texts from outside (an image's name, an owner) as JSON strings, echoed on
// one line, and as HTML text: each kind of byte, as a reader gets it.
#include "report/quoting.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "report/html_text.h"
#include "tests/support/json_check.h"
#include "tests/support/written_text.h"

namespace {

std::string json_string(const std::string& text) {
  return census_test::written_text([&](FILE* out) { census_report::write_json_string(out, text.c_str()); });
}

std::string echoed(const std::string& text) {
  return census_test::written_text([&](FILE* out) { census_report::write_echoed(out, text.c_str()); });
}

// Well-formed UTF-8 of every length stays as it is; any other byte from
// 80h up becomes the code point of its number; control bytes are escaped.
TEST(Quoting, JsonStringsKeepWellFormedUtf8AndEscapeTheRest) {
  const struct {
    const char* name;
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "ALPHA.COM", R"("ALPHA.COM")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"line feed, tab, carriage return", "a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {"other control bytes", std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001F\x7F\""},
      {"two bytes: e acute", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"three bytes: the euro sign", "\xE2\x82\xAC" "5", "\"\xE2\x82\xAC" "5\""},
      {"three bytes: the last before the surrogates", "\xED\x9F\xBF", "\"\xED\x9F\xBF\""},
      {"four bytes: U+1F600", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"four bytes: U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
      {"a lone continuation byte", "\x80", R"("\u0080")"},
      {"an overlong two-byte form", "\xC0\xAF", R"("\u00C0\u00AF")"},
      {"an overlong three-byte form", "\xE0\x80\xAF", R"("\u00E0\u0080\u00AF")"},
      {"a surrogate", "\xED\xA0\x80", R"("\u00ED\u00A0\u0080")"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R"("\u00F4\u0090\u0080\u0080")"},
      {"three bytes cut short by the end", "\xE2\x82", R"("\u00E2\u0082")"},
      {"four bytes cut short by a plain byte", "\xF0\x9F\x98" "A", R"("\u00F0\u009F\u0098A")"},
      {"a CP437 name", "\x8E" "RGER", R"("\u008ERGER")"},
  };
  for (const auto& c : cases) {
    const std::string json = json_string(c.text);
    EXPECT_EQ(json, c.json) << c.name;
    EXPECT_TRUE(census_test::JsonCheck::valid(json)) << c.name;
  }
}

// Echoed on one line: the four escapes, every other control byte and every
// byte from 80h up as \xNN.
TEST(Quoting, EchoedTextsStayOnOneLine) {
  EXPECT_EQ(echoed("a\nb\tc\rd\\e"), R"(a\nb\tc\rd\\e)");
  EXPECT_EQ(echoed(std::string("\x01\x7F\xC3\xA9 ok", 7)), R"(\x01\x7F\xC3\xA9 ok)");
}

// HTML text: the markup characters as references, and the text echoed on
// one line as above.
TEST(Quoting, HtmlTextEscapesTheMarkupCharacters) {
  EXPECT_EQ(census_report::html_text("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  EXPECT_EQ(census_report::html_text("<script>x</script>"), "&lt;script&gt;x&lt;/script&gt;");
  EXPECT_EQ(census_report::html_text("&amp;"), "&amp;amp;");
  EXPECT_EQ(census_report::html_text("A\nB\x01\xE9"), R"(A\nB\x01\xE9)");
}

}  // namespace
