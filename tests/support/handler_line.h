// Which lines of a chain report's text (or KVRLIST's listing) are handler
// lines: a position, then SSSS:OOOO.  The end line's second part, the
// header's ten bytes, starts with hexadecimal digits too, and is none.
#ifndef CENSUS_TESTS_SUPPORT_HANDLER_LINE_H
#define CENSUS_TESTS_SUPPORT_HANDLER_LINE_H

#include <sstream>
#include <string>

namespace census_test {

inline bool is_handler_line(const std::string& line) {
  std::istringstream fields(line);
  unsigned long position = 0;
  std::string address;
  return fields >> position >> address && address.size() == 9 && address[4] == ':';
}

}  // namespace census_test

#endif
