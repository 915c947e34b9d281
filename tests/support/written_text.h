// What a writer writes to a stream, as a string: `write` is handed a memory
// stream, and whatever it wrote there is returned once the stream is closed.
// chain_report_text is the chain report written that way.
#ifndef CENSUS_TESTS_SUPPORT_WRITTEN_TEXT_H
#define CENSUS_TESTS_SUPPORT_WRITTEN_TEXT_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "report/chain_report.h"

namespace census_test {

template <typename Write>
std::string written_text(Write write) {
  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  if (out == nullptr) abort();  // no memory for the stream: nothing to test
  write(out);
  fclose(out);
  std::string written(text, length);
  free(text);
  return written;
}

template <typename Memory>
std::string chain_report_text(const Memory& memory, census_report::ReportFormat format, uint16_t number = 0x66) {
  return written_text([&](FILE* out) { census_report::write_chain_report(out, format, number, memory); });
}

}  // namespace census_test

#endif
