// What the emulated-8086 suites of KVRLIST.COM share: the program under
// test, a machine with a DOS arena, and the checks of one listing: the
// same text as census-report, every owner the one the case built, the
// arena's damage named where the case damaged it.
#ifndef CENSUS_TESTS_EMU8086_KVRLIST_COM_CASES_H
#define CENSUS_TESTS_EMU8086_KVRLIST_COM_CASES_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/emu8086/dos_arena.h"
#include "tests/emu8086/listing_comparison.h"
#include "tests/support/handler_line.h"
#include "tools/image/image_builder.h"

namespace emu8086 {

inline const std::vector<uint8_t>& kvrlist_com() {
  static const std::vector<uint8_t> program = read_program(KVRLIST_COM_UNDER_TEST);
  return program;
}

// A machine whose memory is `image` with `arena` written over it, the list
// of lists handed over by function 52h.
inline MachineSetup dos_machine(census_image::ImageBuilder image, const DosArena& arena,
                                EnvironmentBlock environment = EnvironmentBlock::from_entries({})) {
  arena.write(image);
  MachineSetup setup;
  setup.memory = image.bytes();
  setup.environment = std::move(environment);
  setup.list_of_lists = arena.list_of_lists();
  return setup;
}

// Where a handler line's owner begins: behind "%7lu  %s  %06lX  %5u  %5u  ".
constexpr size_t OWNER_COLUMN = 42;

// "" when every handler line of `listing` names the owner that `arena`
// says holds its header, and the arena line is the one the case expects;
// else what differs.
inline std::string owner_mismatch(const std::string& listing, const DosArena& arena) {
  std::istringstream lines(listing);
  std::string line, arena_line;
  while (std::getline(lines, line)) {
    if (line.rfind("arena:", 0) == 0) arena_line = line;
    std::istringstream fields(line);
    unsigned long position = 0;
    std::string address, linear, units, total;
    if (!census_test::is_handler_line(line) || !(fields >> position >> address >> linear >> units >> total) ||
        line.size() <= OWNER_COLUMN) {
      continue;
    }
    const std::string owner = line.substr(OWNER_COLUMN);
    // The emulated 8086 wraps at 1 MiB (A20 off): a header addressed there is
    // read 1 MiB lower, and its line says so.
    const uint32_t addressed = (static_cast<uint32_t>(std::stoul(address.substr(0, 4), nullptr, 16)) << 4) +
                               static_cast<uint32_t>(std::stoul(address.substr(5), nullptr, 16));
    const bool wrapped = addressed >= MEGABYTE;
    const uint32_t read = wrapped ? addressed - MEGABYTE : addressed;
    if (std::stoul(linear, nullptr, 16) != read) return "\"" + line + "\" should read linear " + std::to_string(read);
    const std::string wanted = arena.owner_at(read) + (wrapped ? " (wrapped)" : "");
    if (owner != wanted) return "\"" + line + "\" should name the owner " + wanted;
  }
  if (arena_line != arena.damage_line()) {
    return "the arena line is \"" + arena_line + "\", not \"" + arena.damage_line() + "\"";
  }
  return "";
}

// Runs KVRLIST.COM on `setup`, listing vector `number`, and fails, naming
// `what`, unless its listing is census-report's and its owners the arena's.
inline void expect_same_listing(const std::string& what, const MachineSetup& setup, uint16_t number,
                                const DosArena* arena) {
  const ListingComparison comparison = compare_listing_with_report(kvrlist_com(), setup, number);
  EXPECT_EQ(comparison.failure, "") << what;
  if (arena != nullptr && comparison.failure.empty()) {
    EXPECT_EQ(owner_mismatch(comparison.listing, *arena), "") << what << "\n" << comparison.listing;
  }
}

}  // namespace emu8086

#endif
