// CENSUS.COM against the C++ census on random machines (random_machine.h),
// in shards (random_shards.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/emu8086/census_com_cases.h"
#include "tests/emu8086/random_shards.h"

namespace {

// Empty when the program agrees with the core on this machine.
std::string failure_of(uint64_t seed) {
  const emu8086::RandomMachine machine = emu8086::random_machine(seed);
  const emu8086::Comparison comparison = emu8086::compare_with_core(emu8086::census_com(), machine.setup);
  if (comparison.failure.empty()) return "";
  return comparison.failure + "\n  " + machine.description;
}

class CensusComRandom : public testing::TestWithParam<int> {};

TEST_P(CensusComRandom, AgreesWithTheCore) { emu8086::check_random_shard(GetParam(), failure_of); }

INSTANTIATE_TEST_SUITE_P(Shards, CensusComRandom, testing::Range(0, emu8086::SHARDS));

}  // namespace
