// KVRLIST.COM on an emulated 8086 against census-report, on DOS machines
// made from the input.
//
// Input: one byte of flags (bit 0: no environment block; bit 1: a command
// tail follows), a little-endian word L and L bytes laid out from offset 0
// of the environment block, then (with bit 1) a byte T and T bytes of
// command tail (at most 126), then two words: the first block's paragraph
// and the upper-memory word of the list of lists, then the contents of
// memory, repeated to fill the megabyte.  The list of lists lies at
// 0050:0026, its NUL device written there; the first block lies above it
// and below the harness's segments and is made an 'M' when it holds no
// block, so that the dump's rule finds the same list (no other NUL device
// lies in memory, and the list's other readings hold no block).
//
// Every fault of the program (a non-8086 instruction, a word at FFFFh, a
// write outside its segment, no exit...) aborts, and so does a listing that
// differs from the report's, a usage answer with the wrong status or on the
// wrong handle, except where the chain or the arena runs through bytes the
// program changed in its own segment, which proves nothing either way.
// Machines whose listing would take more than FUZZ_BUDGET instructions by
// the count of handlers and blocks are left to the suites.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "census/service_vector.h"
#include "census/text.h"
#include "report/arena_walk.h"
#include "report/list_of_lists.h"
#include "tests/emu8086/listing_comparison.h"
#include "tests/support/list_of_lists.h"
#include "tools/image/image_builder.h"

namespace {

constexpr uint32_t LIST_OF_LISTS = 0x0526;  // 0050:0026
constexpr uint64_t FUZZ_BUDGET = 50000000;

struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t byte() { return size ? (--size, *data++) : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
  std::string bytes(size_t count) {
    count = std::min(count, size);
    std::string out(reinterpret_cast<const char*>(data), count);
    data += count;
    size -= count;
    return out;
  }
};

void put_word(std::vector<uint8_t>& memory, uint32_t at, uint16_t value) {
  memory[at] = static_cast<uint8_t>(value);
  memory[at + 1] = static_cast<uint8_t>(value >> 8);
}

emu8086::MachineSetup machine_from(Input input) {
  emu8086::MachineSetup setup;
  const uint8_t flags = input.byte();
  const std::string environment = input.bytes(input.word());
  setup.environment = flags & 1 ? emu8086::EnvironmentBlock::none()
                                : emu8086::EnvironmentBlock::from_bytes(
                                      std::vector<uint8_t>(environment.begin(), environment.end()));
  if (flags & 2) setup.command_tail = input.bytes(std::min<size_t>(input.byte(), emu8086::LONGEST_COMMAND_TAIL));
  const uint32_t lowest = (LIST_OF_LISTS + 0x68) / 16 + 1;
  const uint16_t first = static_cast<uint16_t>(lowest + input.word() % (emu8086::HARNESS_AREA / 16 - lowest - 1));
  const uint16_t upper = input.word();
  if (input.size > 0) {
    size_t filled = std::min(input.size, setup.memory.size());
    memcpy(setup.memory.data(), input.data, filled);
    for (; filled < setup.memory.size(); filled *= 2) {
      memcpy(setup.memory.data() + filled, setup.memory.data(), std::min(filled, setup.memory.size() - filled));
    }
  }
  std::vector<uint8_t>& memory = setup.memory;
  // No NUL device but the list's own, whose link ends the device chain, and
  // no block at the places the list would lie if its header were DOS 2's or
  // 3.0's: the dump's rule can then weigh no other list.
  for (uint32_t x = 0; x + 8 <= memory.size(); ++x) {
    if (memcmp(&memory[x], "NUL     ", 8) == 0) memory[x] = 'n';
  }
  put_word(memory, LIST_OF_LISTS + 0x22, 0xFFFF);
  put_word(memory, LIST_OF_LISTS + 0x22 - 0x17 - 2, 0);
  put_word(memory, LIST_OF_LISTS + 0x22 - 0x28 - 2, 0);
  census_test::put_list_of_lists(memory, LIST_OF_LISTS, first, upper);
  uint8_t& type = memory[uint32_t{first} << 4];
  if (type != 'M' && type != 'Z') type = 'M';
  setup.list_of_lists = census::make_far_ptr(0x0050, 0x0026);
  return setup;
}

[[noreturn]] void fail(const std::string& what) {
  fprintf(stderr, "kvrlist_com_fuzzer: %s\n", what.c_str());
  abort();
}

// A switch or a tail with no number: the usage on the right handle.
void check_usage(const emu8086::RunResult& run, bool asked_for_it) {
  if (!run.exited) fail(run.fault);
  if (asked_for_it && (run.status != 0 || run.standard_output.empty() || !run.standard_error.empty())) {
    fail("/? gives status " + std::to_string(run.status) + " and no usage on standard output alone");
  }
  if (!asked_for_it && (run.status != 2 || !run.standard_output.empty() || run.standard_error.empty())) {
    fail("a usage error gives status " + std::to_string(run.status) + " and no usage on standard error alone");
  }
}

// Instructions the listing may take at most by the count of its lines and
// of the arena's blocks: the environment's lookup through up to 64 KiB, a
// walk of upper memory, then for each line its text, two walks of the arena
// (its owner, its environment's block), a search of the owner's environment
// (up to 32 KiB) for its program's path, and a walk of the sub-blocks of a
// DOS block (one paragraph each at most), twice over: once for the line,
// once for the handler's finding.
uint64_t listing_cost(const std::vector<uint8_t>& megabyte, const std::string& report) {
  const census_image::AddressSpace space(megabyte);
  const platform::RealModeMemory memory = space.memory();
  uint64_t blocks = 0, largest_dos_block = 0;
  census_report::walk_arena(memory, census_report::find_arena(memory), [&](const census_report::ArenaBlock& block) {
    ++blocks;
    if (block.owner == census_report::DOS_OWNER) largest_dos_block = std::max<uint64_t>(largest_dos_block, block.size);
    return false;
  });
  const uint64_t lines = static_cast<uint64_t>(std::count(report.begin(), report.end(), '\n'));
  return 3000000 + lines * 2 * (3000 + blocks * 120 + 400000 + largest_dos_block * 60);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const std::vector<uint8_t> program = emu8086::read_program(KVRLIST_COM_UNDER_TEST);
  const emu8086::MachineSetup setup = machine_from(Input{data, size});

  std::string tail = setup.command_tail.substr(0, setup.command_tail.find('\0'));
  const size_t start = tail.find_first_not_of(emu8086::WHITE_SPACE);
  if (start != std::string::npos && tail[start] == '/') {
    const bool asked = tail.compare(start, 2, "/?") == 0 &&
                       (start + 2 == tail.size() || strchr(emu8086::WHITE_SPACE, tail[start + 2]) != nullptr);
    check_usage(emu8086::run_program(program, setup), asked);
    return 0;
  }
  if (start != std::string::npos &&
      !census::parse_vector_value(census::CStringText(tail.c_str())).has_number) {
    check_usage(emu8086::run_program(program, setup), false);
    return 0;
  }
  // The machine as the program will find it (junk after the environment's
  // given bytes included), for the vector and for the cost of the listing.
  emu8086::MachineSetup probe = setup;
  probe.instruction_limit = 0;
  const emu8086::RunResult laid_out = emu8086::run_program(program, probe);
  const uint16_t number = emu8086::listed_vector_at_start(laid_out);
  const uint64_t cost = listing_cost(laid_out.memory_at_start, emu8086::report_text(laid_out.memory_at_start, number));
  if (cost > FUZZ_BUDGET) return 0;
  emu8086::MachineSetup run = setup;
  run.instruction_limit = cost;
  const emu8086::ListingComparison comparison =
      emu8086::compare_run_with_report(emu8086::run_program(program, run), number);
  if (comparison.failure.empty() || comparison.overlaps_program_writes) return 0;
  fail(comparison.failure + "\n--- KVRLIST.COM:\n" + comparison.listing + "--- census-report:\n" + comparison.expected);
}
