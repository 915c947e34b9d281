// The comparison with the C++ census, on probe programs whose status is
// known: it must name a difference, pass on agreement, hand on a fault, and
// give the core the same environment block as the program.
#include "tests/emu8086/comparison.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using emu8086::MachineSetup;

std::vector<uint8_t> probe(const std::string& name) {
  return emu8086::read_program(std::string(EMU8086_PROBES) + "/" + name + ".com");
}

TEST(Comparison, NamesADifferentStatus) {
  const emu8086::Comparison comparison = emu8086::compare_with_core(probe("exit_status"), MachineSetup());
  EXPECT_EQ(comparison.failure, "CENSUS.COM exits with 42, the C++ census with 0");
}

TEST(Comparison, PassesWhenTheStatusesAgree) {
  const emu8086::Comparison comparison = emu8086::compare_with_core(probe("word_at_FFFE"), MachineSetup());
  EXPECT_EQ(comparison.failure, "");
}

TEST(Comparison, HandsOnTheFault) {
  const emu8086::Comparison comparison = emu8086::compare_with_core(probe("movzx"), MachineSetup());
  EXPECT_NE(comparison.failure.find("0Fh opcode"), std::string::npos) << comparison.failure;
}

// Vector 67h holds 7 units and 66h holds 9: the core's choice shows which
// block it read.
TEST(Comparison, TheCoreReadsTheBlockThatThePspNames) {
  census_image::ImageBuilder image;
  image.put_chain(0x67, {make_far_ptr(0x1000, 0)}, {7}, make_far_ptr(0x0C00, 0x40))
      .put_chain(0x66, {make_far_ptr(0x2000, 0)}, {9}, make_far_ptr(0x0C00, 0x40));
  const struct {
    const char* why;
    emu8086::EnvironmentBlock block;
    uint8_t status;
  } cases[] = {
      {"KVR DS=67", emu8086::EnvironmentBlock::from_entries({"KVR DS=67"}), 7},
      {"no KVR DS", emu8086::EnvironmentBlock::from_entries({"PATH=C:\\DOS"}), 9},
      {"PSP:2Ch = 0", emu8086::EnvironmentBlock::none(), 9},
  };
  for (const auto& c : cases) {
    MachineSetup setup;
    setup.memory = image.bytes();
    setup.environment = c.block;
    const emu8086::RunResult run = emu8086::run_program(probe("exit_status"), setup);
    ASSERT_TRUE(run.exited) << run.fault;
    EXPECT_EQ(emu8086::core_census_status(run.memory_at_start), c.status) << c.why;
  }
}

// The vector leads into the program's own segment, where the program
// writes the header that it then reports: the core, reading memory as it
// was, finds none, and the comparison says why they differ.
TEST(Comparison, SaysWhenTheChainRunsThroughTheProgramsWrites) {
  census_image::ImageBuilder image;
  image.set_vector(0x66, make_far_ptr(emu8086::PROGRAM_SEGMENT, 0x8000));
  MachineSetup setup;
  setup.memory = image.bytes();
  const emu8086::Comparison comparison = emu8086::compare_with_core(probe("writes_a_header"), setup);
  EXPECT_EQ(comparison.run.status, 5) << comparison.run.fault;
  EXPECT_TRUE(comparison.overlaps_program_writes) << comparison.failure;
  EXPECT_NE(comparison.failure.find("bytes that the program itself changed"), std::string::npos) << comparison.failure;

  // Apart from the program's segment, a difference is the program's fault.
  const emu8086::Comparison apart = emu8086::compare_with_core(probe("exit_status"), MachineSetup());
  EXPECT_FALSE(apart.overlaps_program_writes) << apart.failure;
}

}  // namespace
