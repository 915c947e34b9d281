// CENSUS.COM against the C++ census on random machines (random_machine.h),
// in shards that CTest runs side by side.  EMU8086_SEED (decimal or 0x...)
// starts the set elsewhere; every failure prints the set's seed, the shard
// and the machine, so that the same EMU8086_SEED and the shard's name as
// the GoogleTest filter repeat it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/emu8086/census_com_cases.h"
#include "tests/emu8086/random_machine.h"

namespace {

constexpr uint64_t DEFAULT_SEED = 0x8086;
constexpr int SHARDS = 10;
constexpr uint64_t MACHINES_PER_SHARD = 1000;
constexpr int FAILURES_SHOWN = 3;

uint64_t seed_from_environment(const char* name, uint64_t fallback) {
  const char* value = getenv(name);
  return value && *value ? strtoull(value, nullptr, 0) : fallback;
}

std::string hex(uint64_t value) {
  char out[24];
  snprintf(out, sizeof out, "0x%llX", static_cast<unsigned long long>(value));
  return out;
}

// Empty when the program agrees with the core on this machine.
std::string failure_of(uint64_t seed) {
  const emu8086::RandomMachine machine = emu8086::random_machine(seed);
  const emu8086::Comparison comparison = emu8086::compare_with_core(emu8086::census_com(), machine.setup);
  if (comparison.failure.empty()) return "";
  return comparison.failure + "\n  machine seed " + hex(seed) + ": " + machine.description;
}

class CensusComRandom : public testing::TestWithParam<int> {};

TEST_P(CensusComRandom, AgreesWithTheCore) {
  const uint64_t base = seed_from_environment("EMU8086_SEED", DEFAULT_SEED);
  int failures = 0;
  for (uint64_t i = 0; i < MACHINES_PER_SHARD && failures < FAILURES_SHOWN; ++i) {
    const uint64_t index = static_cast<uint64_t>(GetParam()) * MACHINES_PER_SHARD + i;
    const std::string failure = failure_of(emu8086::machine_seed(base, index));
    if (failure.empty()) continue;
    ++failures;
    ADD_FAILURE() << "EMU8086_SEED=" << hex(base) << ", shard " << GetParam() << ", machine " << index << ": "
                  << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, CensusComRandom, testing::Range(0, SHARDS));

}  // namespace
