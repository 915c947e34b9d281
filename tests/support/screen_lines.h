// The width of a report's lines, in columns (each byte one column), against
// an 80-column screen that must not wrap them.
#ifndef CENSUS_TESTS_SUPPORT_SCREEN_LINES_H
#define CENSUS_TESTS_SUPPORT_SCREEN_LINES_H

#include <stddef.h>

#include <algorithm>
#include <string>

namespace census_test {

constexpr size_t SCREEN_COLUMNS = 79;

// The longest line of `text`, each line ending at LF (a CR before it
// counted).
inline size_t longest_line(const std::string& text) {
  size_t longest = 0;
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    longest = std::max(longest, end - from);
    from = end + 1;
  }
  return longest;
}

}  // namespace census_test

#endif
