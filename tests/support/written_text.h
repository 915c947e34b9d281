// What a writer writes to a stream, as a string: `write` is handed a scratch
// stream, and whatever it wrote there is returned once the stream is closed.
// chain_report_text is the chain report written that way.  The scratch
// stream is the host's (scratch_stream_posix.h; a Windows build names
// scratch_stream_windows.h in CENSUS_TEST_SCRATCH_STREAM).
#ifndef CENSUS_TESTS_SUPPORT_WRITTEN_TEXT_H
#define CENSUS_TESTS_SUPPORT_WRITTEN_TEXT_H

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "tests/support/chain_report.h"
#ifndef CENSUS_TEST_SCRATCH_STREAM
#define CENSUS_TEST_SCRATCH_STREAM "tests/support/scratch_stream_posix.h"
#endif
#include CENSUS_TEST_SCRATCH_STREAM

namespace census_test {

template <typename Write>
std::string written_text(Write write) {
  ScratchStream scratch;
  write(scratch.stream());
  return scratch.taken();
}

template <typename Memory>
std::string chain_report_text(const Memory& memory, census_report::ReportFormat format, uint16_t number = 0x66) {
  return written_text([&](FILE* out) { census_report::write_chain_report(out, format, number, memory); });
}

}  // namespace census_test

#endif
