/*
 * Decides whether a run of KVRLIST.COM printed what census-report prints for the same machine. A
 * comparison runs the program, or takes a finished run, and renders the report from the memory as
 * it stood at the start. It then reduces the listing's line ends to LF and describes the first
 * thing that differs in words a test can print. The vector number comes from the caller, who can
 * derive it with the two functions that read the command tail and the environment, one from a
 * setup and one from the PSP in a run's memory.
 */
#include "tests/emu8086/listing_comparison.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <stdexcept>

#include "census/service_vector.h"
#include "census/text.h"
#include "tests/support/chain_report.h"
#include "tests/emu8086/comparison.h"
#include "tests/support/screen_lines.h"
#include "tests/support/written_text.h"
#include "tools/image/image_builder.h"

namespace emu8086 {

std::string report_text(const std::vector<uint8_t>& megabyte, uint16_t number) {
  const census_image::AddressSpace space(megabyte);
  // The program's own memory, its PSP up to the top at PSP:0002, is the
  // lister's: the report is of the machine the program runs on.
  census_report::Lister lister;
  lister.psp = PROGRAM_SEGMENT;
  // The word is little-endian: bytes 00h, A0h give a top of A000h.
  lister.top = static_cast<uint16_t>(megabyte[PROGRAM_AREA + 2] | megabyte[PROGRAM_AREA + 3] << 8);
  return census_test::written_text([&](FILE* out) {
    census_report::write_chain_report(out, census_report::ReportFormat::TEXT, number, space.memory(), nullptr, lister);
  });
}

std::string with_lf_line_ends(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped. A lone CR stays and shows up as a difference:
    // "a\r\r\n" becomes "a\r\n".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

uint16_t listed_vector(const MachineSetup& setup) {
  const std::string& tail = setup.command_tail;
  // An empty or all-white tail names no vector, so the environment decides. Any other tail must
  // hold a number, or this throws.
  if (tail.find_first_not_of(WHITE_SPACE) == std::string::npos) return vector_selected_by(setup.environment);
  const census::ParsedVector parsed = census::parse_vector_value(census::CStringText(tail.c_str()));
  if (!parsed.has_number) throw std::invalid_argument("the command tail holds no number: " + tail);
  return parsed.number;
}

uint16_t listed_vector_at_start(const RunResult& run) {
  const uint8_t* psp = run.memory_at_start.data() + PROGRAM_AREA;
  // The byte at PSP:80h counts the tail's characters, which start at 81h. The cap of 7Eh ends the
  // read at PSP:FEh, whatever the count says.
  const std::string tail(reinterpret_cast<const char*>(psp) + 0x81, std::min<size_t>(psp[0x80], 0x7E));
  MachineSetup as_found;
  as_found.command_tail = tail.substr(0, tail.find('\0'));
  // Segment 0 means no environment block, and the default environment of the setup is kept.
  const uint16_t segment = static_cast<uint16_t>(psp[0x2C] | psp[0x2D] << 8);
  if (segment != 0) {
    const uint8_t* block = run.memory_at_start.data() + (uint32_t{segment} << 4);
    as_found.environment = EnvironmentBlock::from_bytes(std::vector<uint8_t>(block, block + SEGMENT_SIZE));
  }
  return listed_vector(as_found);
}

std::string first_difference(const std::string& got, const std::string& wanted) {
  size_t line_start = 0;
  const size_t limit = std::min(got.size(), wanted.size());
  size_t i = 0;
  for (; i < limit && got[i] == wanted[i]; ++i) {
    if (got[i] == '\n') line_start = i + 1;
  }
  if (i == got.size() && i == wanted.size()) return "";
  const auto line_from = [line_start](const std::string& text) {
    if (line_start >= text.size()) return std::string("(nothing)");
    const size_t end = text.find('\n', line_start);
    return "\"" + text.substr(line_start, end == std::string::npos ? std::string::npos : end - line_start) + "\"";
  };
  size_t line = 1 + static_cast<size_t>(std::count(got.begin(), got.begin() + static_cast<long>(line_start), '\n'));
  return "line " + std::to_string(line) + ": KVRLIST.COM has " + line_from(got) + ", census-report " +
         line_from(wanted);
}

ListingComparison compare_listing_with_report(const std::vector<uint8_t>& program, const MachineSetup& setup,
                                              uint16_t number) {
  return compare_run_with_report(run_program(program, setup), number);
}

ListingComparison compare_run_with_report(RunResult run, uint16_t number) {
  ListingComparison out;
  out.run = std::move(run);
  if (!out.run.exited) {
    out.failure = out.run.fault;
    return out;
  }
  out.listing = with_lf_line_ends(out.run.standard_output);
  out.expected = report_text(out.run.memory_at_start, number);
  // The first check that fails supplies the message, so a bad exit status hides a differing
  // listing.
  if (out.run.status != 0) {
    out.failure = "KVRLIST.COM exits with " + std::to_string(out.run.status) + " (standard error: \"" +
                  out.run.standard_error + "\")";
  } else if (!out.run.standard_error.empty()) {
    out.failure = "KVRLIST.COM writes to standard error: \"" + out.run.standard_error + "\"";
  } else if (out.listing != out.expected) {
    out.failure = first_difference(out.listing, out.expected);
  } else if (census_test::longest_line(out.listing) > census_test::SCREEN_COLUMNS) {
    out.failure = "a line of the listing is " + std::to_string(census_test::longest_line(out.listing)) +
                  " columns long, more than an 80-column screen shows unwrapped";
  }
  if (out.failure.empty()) return out;
  // On a failure the report is rendered again with the program's segment as it was at exit. If
  // that changes the report, the chain or arena depends on bytes the run altered, and the message
  // says so; the comparison still fails.
  std::vector<uint8_t> as_left = out.run.memory_at_start;
  std::copy(out.run.program_segment_at_exit.begin(), out.run.program_segment_at_exit.end(),
            as_left.begin() + PROGRAM_AREA);
  if (report_text(as_left, number) != out.expected) {
    out.overlaps_program_writes = true;
    out.failure += " (but the chain or the arena runs through bytes that the program itself changed)";
  }
  return out;
}

}  // namespace emu8086
