// A strict check that a text is one JSON value (RFC 8259) and nothing else,
// its strings well-formed UTF-8 without raw control bytes, for tests of
// programs that print JSON.
#ifndef CENSUS_TESTS_SUPPORT_JSON_CHECK_H
#define CENSUS_TESTS_SUPPORT_JSON_CHECK_H

#include <ctype.h>
#include <stddef.h>
#include <string.h>

#include <string>

namespace census_test {

// Reads the text once from left to right by recursive descent: value() picks a rule by the next
// byte, and list() calls back into value() for what arrays and objects hold. The rules share the
// position at_, which only moves forward. A value that fails is not tried another way; its false
// passes straight up to valid().
class JsonCheck {
 public:
  // Whether `text` is exactly one JSON value, white space around it allowed.
  static bool valid(const std::string& text) {
    JsonCheck check(text);
    check.space();
    if (!check.value(0)) return false;
    check.space();
    // A value may end before the text does: "1 2" stops at 2 of 3 bytes and fails here.
    return check.at_ == text.size();
  }

 private:
  explicit JsonCheck(const std::string& text) : text_(text) {}

  // Gives 0 at the end of the text as well as for a NUL byte, so string() compares at_ with the
  // size.
  unsigned char peek() const { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : 0; }
  bool take(char c) {
    if (peek() != static_cast<unsigned char>(c)) return false;
    ++at_;
    return true;
  }
  void space() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') ++at_;
  }
  bool word(const char* w) {
    if (text_.compare(at_, strlen(w), w) != 0) return false;
    at_ += strlen(w);
    return true;
  }
  bool digits() {
    const size_t start = at_;
    while (peek() >= '0' && peek() <= '9') ++at_;
    return at_ > start;
  }
  bool number() {
    take('-');
    // A leading 0 stands alone: in "01" the 1 is left over, and the caller finds it where a comma,
    // a close or the end belongs.
    if (!take('0') && !digits()) return false;
    if (take('.') && !digits()) return false;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return true;
  }
  // One UTF-8 sequence of two to four bytes, well-formed.
  bool utf8() {
    const unsigned char lead = peek();
    int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at_ + length > text_.size()) return false;
    const unsigned char second = static_cast<unsigned char>(text_[at_ + 1]);
    // The second byte's range shuts out overlong forms (after E0 and F0), surrogates (after ED)
    // and values above U+10FFFF (after F4): ED A0 80 fails because A0 is above 9F.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return false;
    for (int i = 2; i < length; ++i) {
      const unsigned char next = static_cast<unsigned char>(text_[at_ + i]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    at_ += length;
    return true;
  }
  bool string() {
    if (!take('"')) return false;
    for (;;) {
      const unsigned char c = peek();
      if (at_ >= text_.size() || c < 0x20) return false;
      if (c == '"') return ++at_, true;
      if (c == '\\') {
        ++at_;
        if (take('u')) {
          for (int i = 0; i < 4; ++i, ++at_) {
            if (!isxdigit(peek())) return false;
          }
        } else if (strchr("\"\\/bfnrt", peek()) != nullptr && peek() != 0) {
          // strchr finds its set's own terminator too, hence the test against 0.
          ++at_;
        } else {
          return false;
        }
      } else if (c < 0x80) {
        ++at_;
      } else if (!utf8()) {
        return false;
      }
    }
  }
  template <typename Member>
  bool list(char close, Member member) {
    space();
    // Only an empty list may close here; after a comma a member must follow, so "[1,]" fails.
    if (take(close)) return true;
    for (;;) {
      space();
      if (!member()) return false;
      space();
      if (take(close)) return true;
      if (!take(',')) return false;
    }
  }
  bool value(int depth) {
    // Bounds the recursion: 65 nested arrays pass, the innermost at depth 64, and a 66th fails.
    if (depth > 64) return false;
    switch (peek()) {
      case '{':
        ++at_;
        return list('}', [&] {
          if (!string()) return false;
          space();
          if (!take(':')) return false;
          space();
          return value(depth + 1);
        });
      case '[':
        ++at_;
        return list(']', [&] { return value(depth + 1); });
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        // Also reached at the end of the text, where number() finds no digit and fails.
        return number();
    }
  }

  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace census_test

#endif
