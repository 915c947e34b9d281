// The shards of random machines that the emulated-8086 suites run side by
// side under CTest.  EMU8086_SEED (decimal or 0x...) starts the set
// elsewhere; every failure prints the set's seed, the shard and the
// machine, so that the same EMU8086_SEED and the shard's name as the
// GoogleTest filter repeat it.
#ifndef CENSUS_TESTS_EMU8086_RANDOM_SHARDS_H
#define CENSUS_TESTS_EMU8086_RANDOM_SHARDS_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "tests/emu8086/random_machine.h"

namespace emu8086 {

constexpr uint64_t DEFAULT_SEED = 0x8086;
constexpr int SHARDS = 10;
constexpr uint64_t MACHINES_PER_SHARD = 1000;
constexpr int FAILURES_SHOWN = 3;

inline std::string seed_text(uint64_t value) {
  char out[24];
  snprintf(out, sizeof out, "0x%llX", static_cast<unsigned long long>(value));
  return out;
}

// Runs `failure_of` (empty: the machine of that seed passes) on every
// machine of shard `shard`, and fails for the first few that do not pass.
inline void check_random_shard(int shard, const std::function<std::string(uint64_t)>& failure_of) {
  const char* value = getenv("EMU8086_SEED");
  const uint64_t base = value && *value ? strtoull(value, nullptr, 0) : DEFAULT_SEED;
  int failures = 0;
  for (uint64_t i = 0; i < MACHINES_PER_SHARD && failures < FAILURES_SHOWN; ++i) {
    const uint64_t index = static_cast<uint64_t>(shard) * MACHINES_PER_SHARD + i;
    const uint64_t seed = machine_seed(base, index);
    const std::string failure = failure_of(seed);
    if (failure.empty()) continue;
    ++failures;
    ADD_FAILURE() << "EMU8086_SEED=" << seed_text(base) << ", shard " << shard << ", machine " << index
                  << " (machine seed " << seed_text(seed) << "): " << failure;
  }
}

}  // namespace emu8086

#endif
