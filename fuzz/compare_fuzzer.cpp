// The comparison of two arbitrary memories with DOS arenas: it ends, pairs
// each counted handler of each walk exactly once (the walk after's in its
// order, a pair's two sides one linear header), keeps the comparison's
// invariants (tests/report/compare_invariants.h: each added and gone
// handler in exactly one verdict, none contradicting, none without a
// change, the text within 79 columns whatever the owners, the difference
// null past a hole), and writes one JSON line, a text whose total line
// carries both walks' totals, and a whole HTML page.
//
// Input: two bytes of vector number, two of the length of the memory
// before, two of the first block's paragraph, two of the upper-memory
// block's, then the memory before and the memory after, each repeated to
// fill the address space.  Both get a List of Lists at linear 826h that
// starts the arena walk at the paragraph the input names, so that the
// handlers have owners.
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
#include "tests/report/compare_invariants.h"
#include "tests/support/list_of_lists.h"
#include "tests/support/reference_walk.h"
#include "tests/support/written_text.h"

namespace {

using census_report::Comparison;
using census_report::WalkFacts;

constexpr uint32_t LIST_OF_LISTS = 0x826;

WalkFacts walk_of(std::vector<uint8_t>& space, uint16_t number, const uint8_t* tile, size_t tile_size, uint16_t first_block,
                  uint16_t upper_block) {
  fill_tiled(space, tile, tile_size);
  census_test::put_list_of_lists(space, LIST_OF_LISTS, first_block, upper_block);
  const platform::RealModeMemory memory(space.data());
  WalkFacts walk = census_report::record_walk(number, memory, census_report::ImageLabel{"image", "raw", {}, false});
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
  if (size < 10) return 0;
  const uint16_t number = static_cast<uint16_t>(data[0] | data[1] << 8);
  size_t before_size = static_cast<size_t>(data[2] | data[3] << 8);
  const uint16_t first_block = static_cast<uint16_t>(data[4] | data[5] << 8);
  const uint16_t upper_block = static_cast<uint16_t>(data[6] | data[7] << 8);
  const uint8_t* tiles = data + 8;
  const size_t tiles_size = size - 8;
  if (before_size == 0 || before_size >= tiles_size) before_size = tiles_size / 2;

  static std::vector<uint8_t> old_space(platform::RealModeMemory::ADDRESS_SPACE);
  static std::vector<uint8_t> new_space(platform::RealModeMemory::ADDRESS_SPACE);
  const WalkFacts before = walk_of(old_space, number, tiles, before_size, first_block, upper_block);
  const WalkFacts after = walk_of(new_space, number, tiles + before_size, tiles_size - before_size, first_block, upper_block);
  const platform::RealModeMemory after_memory(new_space.data());
  const Comparison comparison =
      census_report::compare_walks(before, after, census_report::standings_in(after_memory, before, false));
  check_pairs(before, after, comparison);
  if (!census_test::broken_invariant(before, after, comparison).empty()) abort();

  const std::string text = written(census_report::ComparisonFormat::TEXT, before, after, comparison);
  const std::string hole = " up to the hole";
  const std::string totals = "\ntotal " + std::to_string(before.total) + " before" +
                             (before.status_known() ? "" : hole) + ", " + std::to_string(after.total) + " after" +
                             (after.status_known() ? (before.status_known() ? " (" : "\n") : hole + "\n");
  if (text.find(totals) == std::string::npos) abort();
  const std::string json = written(census_report::ComparisonFormat::JSON, before, after, comparison);
  if (json.find('\n') != json.size() - 1 || json.compare(json.size() - 2, 2, "}\n") != 0) abort();
  const std::string page = written(census_report::ComparisonFormat::HTML, before, after, comparison);
  if (page.compare(0, 15, "<!DOCTYPE html>") != 0 || page.compare(page.size() - 8, 8, "</html>\n") != 0) abort();
  return 0;
}
