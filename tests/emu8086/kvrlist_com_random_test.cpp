// KVRLIST.COM against census-report on random DOS machines
// (random_machine.h), in shards (random_shards.h): the same listing, every
// owner the one the machine's arena was built with, a damaged arena named
// where it was damaged.
#include <gtest/gtest.h>

#include <string>

#include "tests/emu8086/kvrlist_com_cases.h"
#include "tests/emu8086/random_shards.h"

namespace {

// Empty when the listing is the report's, with the arena's owners.
std::string failure_of(uint64_t seed) {
  const emu8086::RandomDosMachine machine = emu8086::random_dos_machine(seed);
  const emu8086::ListingComparison comparison =
      emu8086::compare_listing_with_report(emu8086::kvrlist_com(), machine.setup, machine.vector);
  std::string failure = comparison.failure;
  if (failure.empty()) failure = emu8086::owner_mismatch(comparison.listing, *machine.arena);
  if (failure.empty()) return "";
  return failure + "\n  " + machine.description;
}

class KvrlistComRandom : public testing::TestWithParam<int> {};

TEST_P(KvrlistComRandom, ListsAsTheReport) { emu8086::check_random_shard(GetParam(), failure_of); }

INSTANTIATE_TEST_SUITE_P(Shards, KvrlistComRandom, testing::Range(0, emu8086::SHARDS));

}  // namespace
