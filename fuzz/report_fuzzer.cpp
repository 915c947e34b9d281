// The chain report over arbitrary memory, with a DOS arena of arbitrary
// blocks: it ends, reads nothing outside the address space, writes one
// JSON line and a text whose total is the census's.
//
// Input: two bytes of vector number, two of the first block's paragraph,
// two of the upper-memory block's, then the contents of memory, repeated
// to fill the address space.  A List of Lists with the NUL device's header
// is then written at linear 826h (as DOS 5 under DOSBox has it), so that
// the arena walk starts from the paragraph the input names.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "census/census.h"
#include "census/driver_chain.h"
#include "fuzz/tiled_space.h"
#include "platform/host/real_mode_memory.h"
#include "tests/support/chain_report.h"
#include "tests/support/list_of_lists.h"
#include "tests/support/reference_walk.h"
#include "tests/support/report_json.h"
#include "tests/support/written_text.h"

namespace {

constexpr uint32_t LIST_OF_LISTS = 0x826;

std::string report_of(census_report::ReportFormat format, uint16_t number, const platform::RealModeMemory& memory,
                      uint16_t& total) {
  return census_test::written_text(
      [&](FILE* out) { total = census_report::write_chain_report(out, format, number, memory); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const uint16_t number = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint16_t first_block = static_cast<uint16_t>(data[2] | data[3] << 8);
  const uint16_t upper_block = static_cast<uint16_t>(data[4] | data[5] << 8);
  const uint8_t* tile = data + 6;
  const size_t tile_size = size - 6;

  static std::vector<uint8_t> space(platform::RealModeMemory::ADDRESS_SPACE);
  fill_tiled(space, tile, tile_size);
  census_test::put_list_of_lists(space, LIST_OF_LISTS, first_block, upper_block);

  const platform::RealModeMemory memory(space.data());
  const uint16_t walked = census_test::reference_walk(number, space);
  uint16_t total = 0;
  const std::string text = report_of(census_report::ReportFormat::TEXT, number, memory, total);
  char last_line[64];
  snprintf(last_line, sizeof last_line, "\ntotal %u, exit status %u\n", walked, census::census_status(walked));
  if (total != walked || text.size() < strlen(last_line) ||
      text.compare(text.size() - strlen(last_line), std::string::npos, last_line) != 0) {
    abort();
  }
  const std::string json = report_of(census_report::ReportFormat::JSON, number, memory, total);
  census_test::keep_for_schema_check(json);  // only where the replay of the corpus asks for it
  if (total != walked || json.find('\n') != json.size() - 1 || json.compare(json.size() - 2, 2, "}\n") != 0) abort();
  return 0;
}
