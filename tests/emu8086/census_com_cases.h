// What the emulated-8086 suites of CENSUS.COM share: the program under test
// and one way to state a case and check it against the C++ census.
#ifndef CENSUS_TESTS_EMU8086_CENSUS_COM_CASES_H
#define CENSUS_TESTS_EMU8086_CENSUS_COM_CASES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/emu8086/comparison.h"

namespace emu8086 {

inline const std::vector<uint8_t>& census_com() {
  static const std::vector<uint8_t> program = read_program(CENSUS_COM_UNDER_TEST);
  return program;
}

// Runs CENSUS.COM on `setup` and fails, naming `what`, unless it exits as
// the C++ census does.
inline void expect_same_status(const std::string& what, const MachineSetup& setup) {
  const Comparison comparison = compare_with_core(census_com(), setup);
  EXPECT_EQ(comparison.failure, "") << what;
}

}  // namespace emu8086

#endif
