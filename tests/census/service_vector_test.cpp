#include "census/service_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/environment.h"

namespace {

using census::CStringText;
using census::DEFAULT_SERVICE_VECTOR;
using census::parse_vector_value;

constexpr int kNoNumber = -1;

struct ValueCase {
  std::string text;
  int expected;  // the number, or kNoNumber
};

std::string quoted(const std::string& text) {
  std::string out;
  for (unsigned char c : text.size() > 40 ? text.substr(0, 20) + "..." + text.substr(text.size() - 20) : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return "\"" + out + "\" (" + std::to_string(text.size()) + " characters)";
}

void expect_value(const ValueCase& c) {
  const census::ParsedVector parsed = parse_vector_value(CStringText(c.text.c_str()));
  if (c.expected == kNoNumber) {
    EXPECT_FALSE(parsed.has_number) << quoted(c.text) << " read as " << parsed.number;
  } else {
    EXPECT_TRUE(parsed.has_number) << quoted(c.text);
    EXPECT_EQ(parsed.number, c.expected) << quoted(c.text);
  }
}

TEST(ParseVectorValue, ReadsNumbers) {
  const ValueCase cases[] = {
      {"66", 0x66},
      {"0x67", 0x67},
      {"0X1F", 0x1F},
      {"aBcD", 0xABCD},
      {"0", 0},
      {"-0", 0},
      {"100", 0x100},  // no range check
      {"7FFF", 0x7FFF},
      {"8000", 0x8000},
      {"0000000000000066", 0x66},  // leading zeros never overflow
  };
  for (const ValueCase& c : cases) expect_value(c);
}

TEST(ParseVectorValue, SkipsLeadingWhiteSpaceOnly) {
  const ValueCase cases[] = {
      {"  +60", 0x60},
      {"\t\n\v\f\r 2A", 0x2A},
      {"\xA0"
       "2A",
       kNoNumber},  // 0xA0 is not white space
      {"2A\xA0", 0x2A},
      {"   ", kNoNumber},
      {"", kNoNumber},
  };
  for (const ValueCase& c : cases) expect_value(c);
}

TEST(ParseVectorValue, NegatesModulo32Bits) {
  const ValueCase cases[] = {
      {"-1", 0xFFFF},     {"-66", 0xFF9A},  {"-0x10", 0xFFF0},
      {"-FFFFFFFF", 1},   {"-80000000", 0},
  };
  for (const ValueCase& c : cases) expect_value(c);
}

TEST(ParseVectorValue, StopsAtTheFirstCharacterThatIsNoDigit) {
  const ValueCase cases[] = {
      {"7fZ", 0x7F}, {"67 ", 0x67}, {"1 2", 1}, {"12=3", 0x12},
  };
  for (const ValueCase& c : cases) expect_value(c);
}

// A "0" is a number by itself, whatever follows it, and "x" after it is
// taken as the prefix only once.
TEST(ParseVectorValue, PrefixAfterZeroOnly) {
  const ValueCase cases[] = {
      {"0x", 0},  {"0X", 0},    {"+0x", 0},   {"-0x", 0},   {"0xg", 0},
      {"0x-5", 0}, {"0x 5", 0}, {"00x5", 0},  {"0x0x5", 0}, {"x5", kNoNumber},
  };
  for (const ValueCase& c : cases) expect_value(c);
}

// Where a digit must stand and none does, there is no number.
TEST(ParseVectorValue, NoNumber) {
  const ValueCase cases[] = {
      {"Z7", kNoNumber}, {"g", kNoNumber},   {"+", kNoNumber},   {"-", kNoNumber},
      {"+ 60", kNoNumber}, {"+-5", kNoNumber}, {"--5", kNoNumber}, {"=67", kNoNumber},
  };
  for (const ValueCase& c : cases) expect_value(c);
}

// Only the low 16 bits count; past 32 bits the value saturates first.
TEST(ParseVectorValue, WideValues) {
  const ValueCase cases[] = {
      {"10000", 0},           {"12345", 0x2345},       {"ABCDEF12", 0xEF12},
      {"FFFFFFFF", 0xFFFF},   {"0xFFFFFFFF", 0xFFFF},  {"80000000", 0},
      {"100000000", 0xFFFF},  {"0x100000000", 0xFFFF}, {"123456789", 0xFFFF},
      {"-123456789", 0},      {"-100000000", 0},       {"FFFFFFFF0", 0xFFFF},
  };
  for (const ValueCase& c : cases) expect_value(c);
}

// The limit counts sign, prefix and digits, but not the white space before.
TEST(ParseVectorValue, ReadsAtMostTheLimit) {
  const ValueCase cases[] = {
      {std::string(32765, '0') + "66", 0x66},
      {std::string(32766, '0') + "66", 0x06},
      {std::string(40000, ' ') + "66", 0x66},
      {"+" + std::string(32765, '0') + "66", 0x06},
      {"0x" + std::string(32764, '0') + "66", 0x06},
      {std::string(70000, '0') + "66", 0},
  };
  for (const ValueCase& c : cases) expect_value(c);
}

struct EnvironmentCase {
  const char* why;
  std::vector<std::string> entries;
  uint16_t expected;
};

uint16_t select_from(const std::vector<std::string>& entries) {
  std::vector<const char*> list;
  for (const std::string& entry : entries) list.push_back(entry.c_str());
  list.push_back(nullptr);
  return census::select_service_vector(platform::Environment(list.data()));
}

TEST(SelectServiceVector, LooksUpTheFirstExactEntry) {
  const EnvironmentCase cases[] = {
      {"no environment at all", {}, 0x66},
      {"no entry for the name", {"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"}, 0x66},
      {"plain", {"KVR DS=67"}, 0x67},
      {"empty value", {"KVR DS="}, 0x66},
      {"no =", {"KVR DS"}, 0x66},
      {"lower case", {"kvr ds=67"}, 0x66},
      {"lower-case DS", {"KVR ds=67"}, 0x66},
      {"space before =", {"KVR DS =67"}, 0x66},
      {"two spaces", {"KVR  DS=67"}, 0x66},
      {"no space", {"KVRDS=67"}, 0x66},
      {"TAB for the space", {"KVR\tDS=67"}, 0x66},
      {"space before the name", {" KVR DS=67"}, 0x66},
      {"longer name", {"KVR DSX=67"}, 0x66},
      {"first of two wins", {"KVR DS=67", "KVR DS=68"}, 0x67},
      {"a longer name is passed over", {"KVR DSS=1", "KVR DS=2"}, 0x02},
      {"after other entries", {"A=1", "B=2", "KVR DS=2F"}, 0x2F},
      {"= inside the value", {"KVR DS=6=7"}, 0x06},
      {"value starting with =", {"KVR DS==67"}, 0x66},
      {"first entry holds no number", {"KVR DS=zz", "KVR DS=67"}, 0x66},
      {"prefix of the name only", {"KVR D", "KVR DS=3"}, 0x03},
      {"above 0xFF passes unchanged", {"KVR DS=-1"}, 0xFFFF},
  };
  for (const EnvironmentCase& c : cases) {
    EXPECT_EQ(select_from(c.entries), c.expected) << c.why;
  }
  EXPECT_EQ(DEFAULT_SERVICE_VECTOR, 0x66);
}

}  // namespace
