// Report JSON as the tests check it: a strict JSON value (json_check.h),
// and kept for the check against the report's schema.  When the
// environment names a folder in CENSUS_REPORT_JSON_SINK (CTest does, for
// the fixture report_json), each line of the text is appended to a file of
// this process's own there; the fixture's last test validates every line
// with tests/support/validate_report_json.py.
#ifndef CENSUS_TESTS_SUPPORT_REPORT_JSON_H
#define CENSUS_TESTS_SUPPORT_REPORT_JSON_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/json_check.h"

namespace census_test {

inline void keep_for_schema_check(const std::string& text) {
  const char* sink = getenv("CENSUS_REPORT_JSON_SINK");
  if (sink == nullptr || *sink == '\0') return;
  const std::string path = std::string(sink) + "/" + std::to_string(getpid()) + ".jsonl";
  FILE* file = fopen(path.c_str(), "a");
  if (file == nullptr) return;  // the schema check then misses it, and says so when nothing came
  fputs(text.c_str(), file);
  if (text.empty() || text.back() != '\n') fputc('\n', file);
  fclose(file);
}

// Whether `text` (one or more report objects, one per line) is valid JSON;
// kept for the schema check either way.
inline bool valid_report_json(const std::string& text) {
  keep_for_schema_check(text);
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = std::min(text.find('\n', from), text.size());
    if (!JsonCheck::valid(text.substr(from, end - from))) return false;
    from = end + 1;
  }
  return true;
}

}  // namespace census_test

#endif
