// KVRLIST.COM on the tables of the service vector's selection against
// census-report: each value both as the command tail's operand and as the
// value of "KVR DS", and each environment, on the machine where every
// vector leads to a driver of its own (selection_machines.h), with an arena
// above the drivers.  The number a case lists is the table's own.
#include <gtest/gtest.h>

#include <string>

#include "tests/census/case_groups.h"
#include "tests/census/environment_limit_cases.h"
#include "tests/census/service_vector_cases.h"
#include "tests/emu8086/kvrlist_com_cases.h"
#include "tests/emu8086/selection_machines.h"

namespace {

using emu8086::EnvironmentBlock;
using emu8086::MachineSetup;

constexpr uint16_t DEFAULT_VECTOR = 0x66;
constexpr uint16_t ENVIRONMENT_VECTOR = 0x1F;  // what the environment names when the tail is used

MachineSetup with_environment(EnvironmentBlock block) {
  static const emu8086::DosArena arena = emu8086::arena_above_70000();
  return emu8086::dos_machine(emu8086::every_vector_hooked(), arena, std::move(block));
}

class KvrlistComValues : public testing::TestWithParam<std::string> {};

TEST_P(KvrlistComValues, ReadsTheValueOfKvrDsAsTheReport) {
  for (const census_cases::ValueCase& c : census_cases::value_cases(GetParam())) {
    const uint16_t number = c.expected == census_cases::NO_NUMBER ? DEFAULT_VECTOR : static_cast<uint16_t>(c.expected);
    emu8086::expect_same_listing("KVR DS=" + census_cases::quoted(c.text), with_environment(emu8086::value_block(c.text)),
                                 number, nullptr);
  }
}

// The tail is the operand's text; one of white space alone names no vector,
// so the environment's counts; one with no number is a usage error.
TEST_P(KvrlistComValues, ReadsTheOperandAsTheReportReadsVector) {
  for (const census_cases::ValueCase& c : census_cases::value_cases(GetParam())) {
    if (c.text.size() > emu8086::LONGEST_COMMAND_TAIL || c.text.find('\0') != std::string::npos) continue;
    const size_t start = c.text.find_first_not_of(emu8086::WHITE_SPACE);
    if (start != std::string::npos && c.text[start] == '/') continue;  // a switch, not an operand
    MachineSetup setup = with_environment(EnvironmentBlock::from_entries({"KVR DS=1F"}));
    setup.command_tail = c.text;
    const std::string what = "KVRLIST " + census_cases::quoted(c.text);
    if (start == std::string::npos) {
      emu8086::expect_same_listing(what, setup, ENVIRONMENT_VECTOR, nullptr);
    } else if (c.expected != census_cases::NO_NUMBER) {
      emu8086::expect_same_listing(what, setup, static_cast<uint16_t>(c.expected), nullptr);
    } else {
      const emu8086::RunResult run = emu8086::run_program(emu8086::kvrlist_com(), setup);
      ASSERT_TRUE(run.exited) << what << ": " << run.fault;
      EXPECT_EQ(run.status, 2) << what;
      EXPECT_EQ(run.standard_output, "") << what;
      EXPECT_EQ(run.standard_error.rfind("KVRLIST: the operand holds no hexadecimal number\r\n", 0), 0u)
          << what << ": " << run.standard_error;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, KvrlistComValues,
                         testing::ValuesIn(census_cases::group_names(census_cases::value_groups())),
                         census_cases::GroupTestName());

TEST(KvrlistComTables, SelectsTheVectorAsTheReport) {
  for (const census_cases::EnvironmentCase& c : census_cases::environment_cases()) {
    emu8086::expect_same_listing(c.why, with_environment(EnvironmentBlock::from_entries(c.entries)), c.expected,
                                 nullptr);
  }
}

TEST(KvrlistComTables, NoEnvironmentBlockKeepsTheDefault) {
  emu8086::expect_same_listing("PSP:2Ch = 0", with_environment(EnvironmentBlock::none()), DEFAULT_VECTOR, nullptr);
}

TEST(KvrlistComTables, EnvironmentBlocksAtTheirLimits) {
  for (const census_cases::LimitBlock& c : census_cases::blocks_at_their_limits()) {
    const MachineSetup setup = with_environment(EnvironmentBlock::from_bytes(c.block));
    emu8086::expect_same_listing(c.why, setup, emu8086::listed_vector(setup), nullptr);
  }
}

}  // namespace
