// The comparison of two arbitrary memories: it ends, pairs each counted
// handler of each walk exactly once (the walk after's in its order, a
// pair's two sides one linear header), and writes one JSON line and a text
// whose total line carries both walks' totals and whose lines from the
// vector line on keep within 79 columns, and a whole HTML page.
//
// Input: two bytes of vector number, two of the length of the memory
// before, then the memory before and the memory after, each repeated to
// fill the address space.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "census/driver_chain.h"
#include "fuzz/tiled_space.h"
#include "platform/host/real_mode_memory.h"
#include "report/chain_compare.h"
#include "report/compare_output.h"
#include "report/walk_facts.h"
#include "tests/support/reference_walk.h"
#include "tests/support/written_text.h"

namespace {

using census_report::Comparison;
using census_report::WalkFacts;

WalkFacts walk_of(uint16_t number, const uint8_t* tile, size_t tile_size) {
  static std::vector<uint8_t> space(platform::RealModeMemory::ADDRESS_SPACE);
  fill_tiled(space, tile, tile_size);
  const platform::RealModeMemory memory(space.data());
  WalkFacts walk = census_report::record_walk(number, memory);
  if (walk.total != census_test::reference_walk(number, space)) abort();
  return walk;
}

void check_pairs(const WalkFacts& before, const WalkFacts& after, const Comparison& comparison) {
  std::vector<int> seen(before.handlers.size(), 0);
  uint32_t next_after = 0;
  for (const census_report::HandlerPair& pair : comparison.pairs) {
    if (pair.before) ++seen[pair.before->position];
    if (pair.after && pair.after->position != next_after++) abort();
    if (pair.before && pair.after && pair.before->linear != pair.after->linear) abort();
  }
  if (next_after != after.handlers.size()) abort();
  for (int count : seen) {
    if (count != 1) abort();
  }
}

std::string written(census_report::ComparisonFormat format, const WalkFacts& before, const WalkFacts& after,
                    const Comparison& comparison) {
  return census_test::written_text([&](FILE* out) {
    census_report::write_comparison(out, format, before, after, comparison);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint16_t number = static_cast<uint16_t>(data[0] | data[1] << 8);
  size_t before_size = static_cast<size_t>(data[2] | data[3] << 8);
  const uint8_t* tiles = data + 4;
  const size_t tiles_size = size - 4;
  if (before_size == 0 || before_size >= tiles_size) before_size = tiles_size / 2;

  const WalkFacts before = walk_of(number, tiles, before_size);
  const WalkFacts after = walk_of(number, tiles + before_size, tiles_size - before_size);
  const Comparison comparison = census_report::compare_walks(before, after);
  check_pairs(before, after, comparison);

  const std::string text = written(census_report::ComparisonFormat::TEXT, before, after, comparison);
  const std::string totals = "\ntotal " + std::to_string(before.total) + " before, " + std::to_string(after.total) +
                             " after (";
  if (text.find(totals) == std::string::npos) abort();
  for (size_t at = text.find("\nvector "); at != std::string::npos && at + 1 < text.size();) {
    const size_t end = text.find('\n', at + 1);
    if (end - at - 1 > 79) abort();
    at = end;
  }
  const std::string json = written(census_report::ComparisonFormat::JSON, before, after, comparison);
  if (json.find('\n') != json.size() - 1 || json.compare(json.size() - 2, 2, "}\n") != 0) abort();
  const std::string page = written(census_report::ComparisonFormat::HTML, before, after, comparison);
  if (page.compare(0, 15, "<!DOCTYPE html>") != 0 || page.compare(page.size() - 8, 8, "</html>\n") != 0) abort();
  return 0;
}
