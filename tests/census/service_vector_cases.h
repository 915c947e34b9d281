// The case tables of the service vector's selection, shared by the host
// tests of the core and by the emulated-8086 tests of CENSUS.COM, so that
// both read one table.
//
// value_cases(group): texts of the value of "KVR DS" and the number each
// reads as (NO_NUMBER: none); environment_cases(): whole environments and
// the vector each selects.
#ifndef CENSUS_TESTS_CENSUS_SERVICE_VECTOR_CASES_H
#define CENSUS_TESTS_CENSUS_SERVICE_VECTOR_CASES_H

#include <stdint.h>
#include <stdio.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace census_cases {

constexpr int NO_NUMBER = -1;

struct ValueCase {
  std::string text;
  int expected;  // the number, or NO_NUMBER
};

struct EnvironmentCase {
  const char* why;
  std::vector<std::string> entries;
  uint16_t expected;
};

inline const std::map<std::string, std::vector<ValueCase>>& value_groups() {
  static const std::map<std::string, std::vector<ValueCase>> groups = {
      {"reads numbers",
       {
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
       }},
      {"white space",  // leading white space only is skipped
       {
           {"  +60", 0x60},
           {"\t\n\v\f\r 2A", 0x2A},
           {"\xA0"
            "2A",
            NO_NUMBER},  // 0xA0 is not white space
           {"2A\xA0", 0x2A},
           {"   ", NO_NUMBER},
           {"", NO_NUMBER},
       }},
      {"negation",  // modulo 32 bits
       {
           {"-1", 0xFFFF},
           {"-66", 0xFF9A},
           {"-0x10", 0xFFF0},
           {"-FFFFFFFF", 1},
           {"-80000000", 0},
       }},
      {"first non-digit",  // reading stops at the first character that is no digit
       {
           {"7fZ", 0x7F},
           {"67 ", 0x67},
           {"1 2", 1},
           {"12=3", 0x12},
       }},
      // A "0" is a number by itself, whatever follows it, and "x" after it
      // is taken as the prefix only once.
      {"prefix after zero",
       {
           {"0x", 0},
           {"0X", 0},
           {"+0x", 0},
           {"-0x", 0},
           {"0xg", 0},
           {"0x-5", 0},
           {"0x 5", 0},
           {"00x5", 0},
           {"0x0x5", 0},
           {"x5", NO_NUMBER},
       }},
      // Where a digit must stand and none does, there is no number.
      {"no number",
       {
           {"Z7", NO_NUMBER},
           {"g", NO_NUMBER},
           {"+", NO_NUMBER},
           {"-", NO_NUMBER},
           {"+ 60", NO_NUMBER},
           {"+-5", NO_NUMBER},
           {"--5", NO_NUMBER},
           {"=67", NO_NUMBER},
       }},
      // Only the low 16 bits count; past 32 bits the value saturates first.
      {"wide values",
       {
           {"10000", 0},
           {"12345", 0x2345},
           {"ABCDEF12", 0xEF12},
           {"FFFFFFFF", 0xFFFF},
           {"0xFFFFFFFF", 0xFFFF},
           {"80000000", 0},
           {"100000000", 0xFFFF},
           {"0x100000000", 0xFFFF},
           {"123456789", 0xFFFF},
           {"-123456789", 0},
           {"-100000000", 0},
           {"FFFFFFFF0", 0xFFFF},
       }},
      // The limit counts sign, prefix and digits, but not the white space
      // before.
      {"limit",
       {
           {std::string(32765, '0') + "66", 0x66},
           {std::string(32766, '0') + "66", 0x06},
           {std::string(40000, ' ') + "66", 0x66},
           {"+" + std::string(32765, '0') + "66", 0x06},
           {"0x" + std::string(32764, '0') + "66", 0x06},
           {std::string(70000, '0') + "66", 0},
       }},
  };
  return groups;
}

inline const std::vector<ValueCase>& value_cases(const std::string& group) {
  const auto found = value_groups().find(group);
  if (found == value_groups().end()) throw std::out_of_range("no value group " + group);
  return found->second;
}

inline const std::vector<EnvironmentCase>& environment_cases() {
  static const std::vector<EnvironmentCase> cases = {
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
  return cases;
}

// A text as a failure message shows it: printable, long ones shortened.
inline std::string quoted(const std::string& text) {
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

}  // namespace census_cases

#endif
