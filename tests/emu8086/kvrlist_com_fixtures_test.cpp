// KVRLIST.COM on the walk fixtures (tests/census/walk_cases.h) against
// census-report, each machine with the DOSBox-like arena around the
// fixture's headers, so that every handler line also names an owner the
// case built.  The vector is named by "KVR DS"; a case walked on another
// vector than 66h is told it the other way too, as the command tail's
// operand.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "tests/census/case_groups.h"
#include "tests/census/walk_cases.h"
#include "tests/emu8086/kvrlist_com_cases.h"

namespace {

using census_image::ImageBuilder;
using emu8086::EnvironmentBlock;

// The first byte that both the arena and the fixture write, or "".
std::string overlap(const census_cases::WalkCase& c, const emu8086::DosArena& arena) {
  ImageBuilder zeros(census_image::MEGABYTE, 0x00), ones(census_image::MEGABYTE, 0xFF);
  c.build(zeros);
  c.build(ones);
  for (const auto& byte : arena.taken()) {
    if (zeros.bytes()[byte.first] == ones.bytes()[byte.first]) {
      char out[64];
      snprintf(out, sizeof out, "the fixture writes linear %05Xh, which the arena holds", byte.first);
      return out;
    }
  }
  return "";
}

std::string hex(uint16_t number) {
  char out[8];
  snprintf(out, sizeof out, "%X", number);
  return out;
}

class KvrlistComWalks : public testing::TestWithParam<std::string> {};

TEST_P(KvrlistComWalks, ListsAsTheReport) {
  const emu8086::DosArena arena = emu8086::dosbox_like_arena();
  for (const census_cases::WalkCase& c : census_cases::walk_cases(GetParam())) {
    ASSERT_EQ(overlap(c, arena), "") << c.name;
    ImageBuilder image;
    c.build(image);
    emu8086::MachineSetup setup = emu8086::dos_machine(
        image, arena, EnvironmentBlock::from_entries({"KVR DS=" + hex(c.vector), "PATH=C:\\DOS"}));
    emu8086::expect_same_listing(c.name + ", KVR DS=" + hex(c.vector), setup, c.vector, &arena);
    if (c.vector == 0x66) continue;
    setup.environment = EnvironmentBlock::from_entries({"KVR DS=1F"});
    setup.command_tail = " " + hex(c.vector);
    emu8086::expect_same_listing(c.name + ", KVRLIST " + hex(c.vector), setup, c.vector, &arena);
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, KvrlistComWalks,
                         testing::ValuesIn(census_cases::group_names(census_cases::walk_groups())),
                         census_cases::GroupTestName());

// The totals in the listing's last line are the table's own.
TEST(KvrlistComWalks, TotalsAreTheTables) {
  const emu8086::DosArena arena = emu8086::dosbox_like_arena();
  for (const census_cases::WalkCase& c : census_cases::walk_cases("adds units")) {
    ImageBuilder image;
    c.build(image);
    emu8086::MachineSetup setup = emu8086::dos_machine(image, arena);
    setup.command_tail = " " + hex(c.vector);
    const emu8086::RunResult run = emu8086::run_program(emu8086::kvrlist_com(), setup);
    ASSERT_TRUE(run.exited) << c.name << ": " << run.fault;
    const std::string last = "total " + std::to_string(c.total) + ", exit status " + std::to_string(c.total & 0xFF) +
                             "\r\n";
    ASSERT_GE(run.standard_output.size(), last.size()) << c.name;
    EXPECT_EQ(run.standard_output.substr(run.standard_output.size() - last.size()), last) << c.name;
  }
}

// `count` places for headers 24 bytes apart from linear 2300h, clear of
// the arena's bytes and of the harness's segments, on into upper memory.
std::vector<census::FarPtr> places_beside(const emu8086::DosArena& arena, size_t count) {
  std::vector<census::FarPtr> places;
  for (uint32_t linear = 0x2300; places.size() < count && linear + 24 <= 0x100000; linear += 24) {
    bool clear = linear + 24 <= emu8086::HARNESS_AREA || linear >= uint32_t{emu8086::TOP_OF_MEMORY} << 4;
    for (uint32_t k = 0; clear && k < 24; ++k) clear = arena.taken().count(linear + k) == 0;
    if (clear) places.push_back(census::make_far_ptr(static_cast<uint16_t>(linear >> 4), linear & 15));
  }
  if (places.size() < count) ADD_FAILURE() << count << " headers do not fit beside the arena";
  return places;
}

// Chains past 32,768 handlers, where the loop finding's stride reaches
// 65,536 and its counters pass 16 bits, each listed with every owner.
class KvrlistComLongChains : public testing::TestWithParam<size_t> {};

TEST_P(KvrlistComLongChains, ListEachHandlerOnce) {
  const emu8086::DosArena arena = emu8086::dosbox_like_arena();
  const size_t length = GetParam();
  const std::vector<census::FarPtr> places = places_beside(arena, length + 1);
  if (places.size() < length + 1) return;
  const std::vector<census::FarPtr> handlers(places.begin(), places.end() - 1);
  std::vector<uint8_t> units(length, 1);
  units[length / 2] = 0x80;
  for (size_t loop_start : {length, size_t{0}, length / 2}) {
    ImageBuilder image;
    image.put_chain(0x66, handlers, units, loop_start == length ? places.back() : handlers[loop_start]);
    emu8086::MachineSetup setup = emu8086::dos_machine(image, arena);
    setup.instruction_limit = 400000000;
    emu8086::expect_same_listing(std::to_string(length) + " drivers" +
                                     (loop_start == length ? "" : ", looping back to number " + std::to_string(loop_start)),
                                 setup, 0x66, &arena);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, KvrlistComLongChains, testing::Values(32767, 32769));

}  // namespace
