// count_8086: instructions CENSUS.COM executes per driver on the emulated
// 8086, for an acyclic chain, a chain looping back to its first driver, and
// the worst case of the loop finding (a loop just past a power of two, where
// Brent's marks move).  Each figure is (count(N2) - count(N1)) / (N2 - N1),
// so the start-up and the environment's lookup cancel out.  Every run is
// also compared with the C++ census; a disagreement is an error.
//
// Then the same for KVRLIST.COM, whose listing is compared with
// census-report's: per driver listed on an acyclic chain inside the
// DOSBox-like arena (each owner found by walking the arena from its first
// block), and per arena block walked for one driver's owner.
//
//   count_8086 [CENSUS.COM [KVRLIST.COM]]        (default: the build's)
#include <stdio.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/emu8086/comparison.h"
#include "tests/emu8086/dos_arena.h"
#include "tests/emu8086/listing_comparison.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;

constexpr double ACYCLIC_AIM = 40;

// Drivers of 1 unit packed from linear 600h behind vector 66h; they stay
// below the harness's segments up to about 21,000 drivers.
emu8086::MachineSetup chain_of(size_t drivers, bool loops_back) {
  census_image::ImageBuilder image;
  const std::vector<census::FarPtr> handlers = census_image::packed_handlers(drivers);
  image.put_chain(0x66, handlers, std::vector<uint8_t>(drivers, 1),
                  loops_back ? handlers.front() : make_far_ptr(0, 0x400));
  emu8086::MachineSetup setup;
  setup.memory = image.bytes();
  setup.environment = emu8086::EnvironmentBlock::from_entries({"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"});
  setup.instruction_limit = 100000000;
  return setup;
}

// Instructions of one run; throws when the run faults or disagrees.
uint64_t instructions(const std::vector<uint8_t>& program, size_t drivers, bool loops_back) {
  const emu8086::Comparison comparison = emu8086::compare_with_core(program, chain_of(drivers, loops_back));
  if (!comparison.failure.empty()) {
    throw std::runtime_error(std::to_string(drivers) + (loops_back ? " drivers looping back: " : " drivers: ") +
                             comparison.failure);
  }
  return comparison.run.instructions;
}

double per_driver(const std::vector<uint8_t>& program, bool loops_back, size_t from, size_t to) {
  const uint64_t fewer = instructions(program, from, loops_back);
  const uint64_t more = instructions(program, to, loops_back);
  return static_cast<double>(more - fewer) / static_cast<double>(to - from);
}

// KVRLIST.COM's run over `drivers` drivers of 1 unit from linear 20000h
// (inside ALPHA's memory and the blocks behind it), behind `empty_blocks`
// blocks of no paragraphs at the arena's start.
uint64_t listing_instructions(const std::vector<uint8_t>& program, size_t drivers, uint32_t empty_blocks) {
  census_image::ImageBuilder image;
  const std::vector<census::FarPtr> handlers = census_image::packed_handlers(drivers, 0x20000);
  image.put_chain(0x66, handlers, std::vector<uint8_t>(drivers, 1), make_far_ptr(0, 0x400));
  emu8086::DosArena arena(census::make_far_ptr(0x0060, 0x0026), 0x0100, 0xFFFF);
  for (uint32_t i = 0; i < empty_blocks; ++i) arena.then('M', emu8086::DOS_OWNER, 0);
  const uint16_t alpha = static_cast<uint16_t>(arena.next_paragraph() + 1);
  arena.then('M', alpha, static_cast<uint16_t>(emu8086::ENVIRONMENT_SEGMENT - 1 - alpha), "ALPHA").psp(alpha, 0);
  emu8086::add_harness_blocks(arena, 'Z', "KVRLIST");
  arena.write(image);
  emu8086::MachineSetup setup;
  setup.memory = image.bytes();
  setup.list_of_lists = arena.list_of_lists();
  setup.environment = emu8086::EnvironmentBlock::from_entries({"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"});
  setup.instruction_limit = 2000000000;
  const emu8086::ListingComparison comparison = emu8086::compare_listing_with_report(program, setup, 0x66);
  if (!comparison.failure.empty()) {
    throw std::runtime_error("KVRLIST.COM, " + std::to_string(drivers) + " drivers behind " +
                             std::to_string(empty_blocks) + " empty blocks: " + comparison.failure);
  }
  return comparison.run.instructions;
}

void count_listing(const std::string& path) {
  const std::vector<uint8_t> program = emu8086::read_program(path);
  const auto per = [](uint64_t fewer, uint64_t more, double count) { return static_cast<double>(more - fewer) / count; };
  const double per_driver = per(listing_instructions(program, 100, 0), listing_instructions(program, 1100, 0), 1000);
  const double per_block = per(listing_instructions(program, 100, 0), listing_instructions(program, 100, 1000), 100.0 * 1000);
  const uint64_t empty = listing_instructions(program, 0, 0);
  printf("Instructions, %s (%zu bytes) on the emulated 8086:\n", path.c_str(), program.size());
  printf("  per driver listed, acyclic chain, 100 -> 1,100 drivers, its owner the first block: %.1f\n", per_driver);
  printf("  per arena block walked for one driver's owner, 0 -> 1,000 blocks:                 %.1f\n", per_block);
  printf("  a listing with no driver on the vector:                                          %llu\n",
         static_cast<unsigned long long>(empty));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : CENSUS_COM_UNDER_TEST;
  try {
    const std::vector<uint8_t> program = emu8086::read_program(path);
    const double acyclic = per_driver(program, false, 1000, 10000);
    const double acyclic_short = per_driver(program, false, 10, 1000);
    const double looping = per_driver(program, true, 1000, 10000);
    const double worst = per_driver(program, true, 8193, 16385);
    const uint64_t empty = instructions(program, 0, false);
    printf("Instructions per driver, %s (%zu bytes) on the emulated 8086:\n", path.c_str(), program.size());
    printf("  acyclic chain, 1,000 -> 10,000 drivers:        %.1f  (%s the aim of %.0f)\n", acyclic,
           acyclic <= ACYCLIC_AIM ? "within" : "OVER", ACYCLIC_AIM);
    printf("  acyclic chain, 10 -> 1,000 drivers:            %.1f\n", acyclic_short);
    printf("  looping back to the first, 1,000 -> 10,000:    %.1f  (%.2f x acyclic)\n", looping, looping / acyclic);
    printf("  looping back, worst case 8,193 -> 16,385:      %.1f  (%.2f x acyclic)\n", worst, worst / acyclic);
    printf("  a run with no driver on the vector:            %llu instructions\n",
           static_cast<unsigned long long>(empty));
    const std::string listing_path = argc > 2 ? argv[2] : KVRLIST_COM_UNDER_TEST;
    if (!listing_path.empty()) count_listing(listing_path);
    printf("Counting: %s.\n", emu8086::REP_COUNTING_NOTE);
  } catch (const std::exception& error) {
    fprintf(stderr, "count_8086: %s\n", error.what());
    return 1;
  }
  return 0;
}
