// CENSUS.COM on the tables of the service vector's selection, each value
// and each environment as an environment block.  Every 16-bit number's entry
// in the low 64 KiB (and, through the wrap, FFFF:8000 and up) points at a
// driver of its own whose unit count tells the numbers apart, so the exit
// status shows which vector the program chose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/census/case_groups.h"
#include "tests/census/environment_limit_cases.h"
#include "tests/census/service_vector_cases.h"
#include "tests/emu8086/census_com_cases.h"
#include "tests/emu8086/selection_machines.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using emu8086::EnvironmentBlock;
using emu8086::MachineSetup;

MachineSetup with_environment(EnvironmentBlock block) {
  MachineSetup setup;
  setup.memory = emu8086::every_vector_hooked().bytes();
  setup.environment = std::move(block);
  return setup;
}

// Every number the tables select, other than the default itself, gives
// another status than 66h does, so no case passes by falling back on 66h.
TEST(CensusComTables, TheImageTellsTheVectorsApart) {
  std::vector<uint16_t> numbers;
  for (const auto& group : census_cases::value_groups()) {
    for (const census_cases::ValueCase& c : group.second) {
      if (c.expected != census_cases::NO_NUMBER) numbers.push_back(static_cast<uint16_t>(c.expected));
    }
  }
  for (const census_cases::EnvironmentCase& c : census_cases::environment_cases()) numbers.push_back(c.expected);
  for (uint16_t number : numbers) {
    if (emu8086::entry_number(number) == emu8086::entry_number(0x66)) continue;
    EXPECT_NE(emu8086::units_of_entry(emu8086::entry_number(number)), emu8086::units_of_entry(0x66)) << "vector 0x" << std::hex << number;
  }
}

class CensusComValues : public testing::TestWithParam<std::string> {};

TEST_P(CensusComValues, ReadsTheValueAsTheCore) {
  for (const census_cases::ValueCase& c : census_cases::value_cases(GetParam())) {
    emu8086::expect_same_status("KVR DS=" + census_cases::quoted(c.text), with_environment(emu8086::value_block(c.text)));
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, CensusComValues,
                         testing::ValuesIn(census_cases::group_names(census_cases::value_groups())),
                         census_cases::GroupTestName());

TEST(CensusComTables, SelectsTheVectorAsTheCore) {
  for (const census_cases::EnvironmentCase& c : census_cases::environment_cases()) {
    emu8086::expect_same_status(c.why, with_environment(EnvironmentBlock::from_entries(c.entries)));
  }
}

TEST(CensusComTables, NoEnvironmentBlockKeepsTheDefault) {
  emu8086::expect_same_status("PSP:2Ch = 0", with_environment(EnvironmentBlock::none()));
}

TEST(CensusComTables, EnvironmentBlocksAtTheirLimits) {
  for (const census_cases::LimitBlock& c : census_cases::blocks_at_their_limits()) {
    emu8086::expect_same_status(c.why, with_environment(EnvironmentBlock::from_bytes(c.block)));
  }
}

}  // namespace
