// KVRLIST.COM against census-report on one machine.
//
// The program runs on the emulated 8086 (machine.h), its listing captured
// from standard output; census-report's chain report is written in process
// (census_report::write_chain_report, text) over the same megabyte as the
// program found it at its first instruction, read as the host reads an
// image.  The two agree when the program exited with 0, wrote nothing on
// standard error, and its listing, each CRLF taken as LF, is the report's
// text byte for byte, no line longer than 79 columns.
//
// As with CENSUS.COM, a chain or an arena may run through the program's own
// segment, which it changes as it runs; where the texts differ and the
// report over the segment as the program left it differs too, the machine
// proves nothing either way (overlaps_program_writes).
#ifndef CENSUS_TESTS_EMU8086_LISTING_COMPARISON_H
#define CENSUS_TESTS_EMU8086_LISTING_COMPARISON_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/emu8086/machine.h"

namespace emu8086 {

struct ListingComparison {
  RunResult run;
  std::string listing;   // standard output, CRLF as LF
  std::string expected;  // census-report's text
  bool overlaps_program_writes = false;
  std::string failure;   // the fault or the first difference; empty when they agree
};

// census-report's text of the chain on `number` over a megabyte, the
// memory of the program at PROGRAM_SEGMENT (to the top at its PSP:0002)
// taken as the lister's.
std::string report_text(const std::vector<uint8_t>& megabyte, uint16_t number);

// Each CRLF as LF.
std::string with_lf_line_ends(const std::string& text);

// The characters a command tail's operand and a value may start after.
constexpr char WHITE_SPACE[] = " \t\n\v\f\r";

// The vector the listing is of: the command tail read as census-report reads
// --vector's text, else (a tail of white space alone) "KVR DS" from the
// environment block, else 66h, by the C++ core's reading of the value and
// lookup.  For machines whose tail holds a number or nothing.
uint16_t listed_vector(const MachineSetup& setup);

ListingComparison compare_listing_with_report(const std::vector<uint8_t>& program, const MachineSetup& setup,
                                              uint16_t number);
// The same for a run already made.
ListingComparison compare_run_with_report(RunResult run, uint16_t number);

// The vector census-report would list for the machine as the run found it:
// the tail at PSP:81h up to its length or a NUL, else "KVR DS" from the
// block that PSP:2Ch names (junk after its given bytes included), else 66h.
// Only for a tail that holds a number or nothing.
uint16_t listed_vector_at_start(const RunResult& run);

// The first line where `got` and `wanted` differ, both shown, for messages.
std::string first_difference(const std::string& got, const std::string& wanted);

}  // namespace emu8086

#endif
