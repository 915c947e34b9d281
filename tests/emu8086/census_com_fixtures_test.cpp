// CENSUS.COM on the walk's fixtures, each machine built with the image
// builder and run on the emulated 8086, its status checked against the
// fixture's total and the C++ census.  Headers lie below the harness's
// segments, so the program's stack never reaches them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/census/case_groups.h"
#include "tests/census/walk_cases.h"
#include "tests/emu8086/census_com_cases.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::ImageBuilder;
using emu8086::EnvironmentBlock;
using emu8086::MachineSetup;

struct Fixture {
  std::string name;
  std::function<void(ImageBuilder&)> build;
  std::vector<std::string> environment = {"PATH=C:\\DOS"};
};

MachineSetup machine_of(const Fixture& fixture) {
  ImageBuilder image;
  fixture.build(image);
  MachineSetup setup;
  setup.memory = image.bytes();
  setup.environment = EnvironmentBlock::from_entries(fixture.environment);
  return setup;
}

// Runs CENSUS.COM on the fixture's machine: it must exit with `status`,
// and so must the C++ census.
void expect_status(const Fixture& fixture, uint8_t status) {
  const emu8086::Comparison comparison = emu8086::compare_with_core(emu8086::census_com(), machine_of(fixture));
  EXPECT_EQ(comparison.failure, "") << fixture.name;
  EXPECT_EQ(int{comparison.run.status}, int{status}) << fixture.name;
  EXPECT_EQ(int{comparison.core_status}, int{status}) << fixture.name;
}

// The walk's fixtures, each told its vector through KVR DS when it is not
// 66h: the status must be the low 8 bits of the table's total, and the C++
// census's.
class CensusComWalkCases : public testing::TestWithParam<std::string> {};

TEST_P(CensusComWalkCases, ExitsWithTheTotal) {
  for (const census_cases::WalkCase& c : census_cases::walk_cases(GetParam())) {
    Fixture fixture{c.name, c.build};
    if (c.vector != 0x66) {
      char entry[16];
      snprintf(entry, sizeof entry, "KVR DS=%X", c.vector);
      fixture.environment.push_back(entry);
    }
    expect_status(fixture, static_cast<uint8_t>(c.total));
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, CensusComWalkCases,
                         testing::ValuesIn(census_cases::group_names(census_cases::walk_groups())),
                         census_cases::GroupTestName());

// Every block DOS loads the program into, from the smallest that holds its
// PSP and its file on, with SP where DOSBox sets it (FFFEh, past the end of
// a small block) and where FreeDOS does (the block's end, the loader's frame
// written below it over the end of the file): two drivers of 100 and 200
// units give 44, and a write past the block's top fails the run.
TEST(CensusComBlocks, CountsRightInEveryBlockAndWritesNothingOutsideIt) {
  const Fixture fixture{"drivers of 100 and 200 units", [](ImageBuilder& m) {
                          m.put_chain(0x66, {make_far_ptr(0x1000, 0), make_far_ptr(0x2000, 0x10)}, {100, 200},
                                      make_far_ptr(0, 0));
                        }};
  // FreeDOS loads a .COM into its PSP and its file's whole paragraphs: a
  // file that ended inside one would pass the end of such a block.
  ASSERT_EQ(emu8086::census_com().size() % 16, 0u) << "the file does not end on a paragraph";
  const int smallest = static_cast<int>((0x100 + emu8086::census_com().size()) / 16);
  std::vector<int> sizes;
  for (int paragraphs = smallest; paragraphs < smallest + 40; ++paragraphs) sizes.push_back(paragraphs);
  sizes.insert(sizes.end(), {0x400, 0xFFF, 0x1000});
  for (emu8086::EntryStack stack : {emu8086::EntryStack::segment_end, emu8086::EntryStack::block_end}) {
    for (int paragraphs : sizes) {
      MachineSetup setup = machine_of(fixture);
      setup.top_of_memory = static_cast<uint16_t>(emu8086::PROGRAM_SEGMENT + paragraphs);
      setup.entry_stack = stack;
      const emu8086::Comparison comparison = emu8086::compare_with_core(emu8086::census_com(), setup);
      const std::string what = std::to_string(paragraphs) + " paragraphs, SP " +
                               (stack == emu8086::EntryStack::block_end ? "at the block's end" : "FFFEh");
      EXPECT_EQ(comparison.failure, "") << what;
      EXPECT_EQ(int{comparison.run.status}, 44) << what;
    }
  }
}

// `count` handlers 20 bytes apart (the walk reads bytes 5 to 23 of each),
// filling the memory below the harness's segments and then the memory above
// them, up to 1 MiB.
std::vector<FarPtr> spread_handlers(size_t count) {
  std::vector<FarPtr> handlers;
  uint32_t linear = 0x400;
  for (size_t i = 0; i < count; ++i, linear += 20) {
    if (linear + census_image::HEADER_SIZE > emu8086::HARNESS_AREA && linear < uint32_t{emu8086::TOP_OF_MEMORY} << 4) {
      linear = uint32_t{emu8086::TOP_OF_MEMORY} << 4;
    }
    handlers.push_back(make_far_ptr(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)));
  }
  if (linear > emu8086::MEGABYTE) ADD_FAILURE() << count << " handlers do not fit";
  return handlers;
}

// Chains past 32,768 handlers, where the cycle finding's stride reaches
// 65,536 and its counters pass 16 bits; each ends at the place after its
// last handler, which holds zeros, or loops back.  Every driver has one
// unit but the middle one, which has 80h, so the total is the length + 7Fh
// however the chain ends.
class CensusComLongChains : public testing::TestWithParam<size_t> {};

TEST_P(CensusComLongChains, CountEachHandlerOnce) {
  const size_t length = GetParam();
  const std::vector<FarPtr> places = spread_handlers(length + 1);
  const std::vector<FarPtr> handlers(places.begin(), places.end() - 1);
  std::vector<uint8_t> units(length, 1);
  units[length / 2] = 0x80;
  std::vector<Fixture> fixtures = {
      {std::to_string(length) + " drivers", [&](ImageBuilder& m) { m.put_chain(0x66, handlers, units, places.back()); }},
  };
  for (size_t loop_start : {size_t{0}, size_t{1}, length / 2, length - 1}) {
    fixtures.push_back({std::to_string(length) + " drivers looping back to number " + std::to_string(loop_start),
                        [&, loop_start](ImageBuilder& m) { m.put_chain(0x66, handlers, units, handlers[loop_start]); }});
  }
  for (const Fixture& fixture : fixtures) expect_status(fixture, static_cast<uint8_t>(length + 0x7F));
}

INSTANTIATE_TEST_SUITE_P(Lengths, CensusComLongChains, testing::Values(32767, 32768, 32769, 40000, 45000));

}  // namespace
