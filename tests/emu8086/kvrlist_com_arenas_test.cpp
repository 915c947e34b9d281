// KVRLIST.COM on arenas of known shape, sound and damaged, against
// census-report, each with the owners and the arena line it must show
// stated as literals: conventional memory up to the harness's blocks, upper
// memory behind the link at 9FFFh with the link state off or on, and the
// ways an arena ends or breaks.  Three drivers: one low (2000:0000), one
// high (D100:0000) and one behind the upper arena's first 'Z' (E100:0000).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/census/walk_cases.h"
#include "tests/emu8086/kvrlist_com_cases.h"
#include "tests/support/handler_line.h"

namespace {

using census::make_far_ptr;
using emu8086::DosArena;
using emu8086::DOS_OWNER;
using emu8086::FREE_OWNER;

constexpr uint16_t ALPHA = 0x1000, BETA = 0xD001;
const census::FarPtr LIST_OF_LISTS = census::make_far_ptr(0x0060, 0x0026);

// The conventional blocks: DOS, ALPHA (1000h-7FFCh), the harness's two.
DosArena conventional(uint16_t upper, char program_type, uint8_t alpha_type = 'M') {
  DosArena arena(LIST_OF_LISTS, 0x0100, upper);
  arena.then('M', DOS_OWNER, 0x0EFE, "SC");
  if (alpha_type == 'M') {
    arena.then('M', ALPHA, 0x6FFD, "ALPHA");
  } else {
    arena.damaged(0x0FFF, DosArena::Damage::NOT_A_BLOCK, alpha_type, 0x6FFD);
    return arena;
  }
  emu8086::add_harness_blocks(arena, program_type, "KVRLIST");
  return arena.psp(ALPHA, 0).psp(BETA, 0);
}

// Upper memory from 9FFFh: DOS's block to CFFFh, BETA to DFFFh, free to FFFFh.
void upper(DosArena& arena, bool jump, char last_type = 'Z') {
  if (jump) {
    arena.then_at(emu8086::TOP_OF_MEMORY, 'M', DOS_OWNER, 0x3000, "SC");
  } else {
    arena.then('M', DOS_OWNER, 0x3000, "SC");
  }
  arena.then('M', BETA, 0x0FFF, "BETA").then(last_type, FREE_OWNER, 0x1FFF);
}

struct ArenaCase {
  const char* why;
  std::function<DosArena()> build;
  const char* owners[3];
  const char* arena_line;
};

const std::vector<ArenaCase>& arena_cases() {
  static const std::vector<ArenaCase> cases = {
      {"upper memory behind the 'Z', link state off",
       [] { DosArena a = conventional(0x9FFF, 'Z'); upper(a, true); return a; },
       {"ALPHA", "BETA", "free"}, ""},
      {"upper memory linked through 'M' blocks",
       [] { DosArena a = conventional(0x9FFF, 'M'); upper(a, false); return a; },
       {"ALPHA", "BETA", "free"}, ""},
      {"no upper memory",
       [] { DosArena a = conventional(0xFFFF, 'Z'); upper(a, true); return a; },
       {"ALPHA", "-", "-"}, ""},
      {"an upper-memory word at no block",
       [] { DosArena a = conventional(0xA500, 'Z'); upper(a, true); return a; },
       {"ALPHA", "-", "-"}, ""},
      {"an upper-memory word below the end of conventional memory",
       [] { DosArena a = conventional(0x1000, 'Z'); upper(a, true); return a; },
       {"ALPHA", "-", "-"}, ""},
      {"a second 'Z' ends the walk",
       [] {
         DosArena a = conventional(0x9FFF, 'Z');
         a.then_at(emu8086::TOP_OF_MEMORY, 'M', DOS_OWNER, 0x3000, "SC").then('Z', BETA, 0x0FFF, "BETA");
         a.stray(0xE000, 'M', FREE_OWNER, 0x1FFE);
         return a;
       },
       {"ALPHA", "BETA", "-"}, ""},
      {"ALPHA's block is no block",
       [] { return conventional(0x9FFF, 'Z', 'm'); },
       {"-", "-", "-"}, "arena: damaged at 0FFFh (not an M or Z block)"},
      {"a block in upper memory is no block",
       [] {
         DosArena a = conventional(0x9FFF, 'M');
         a.then('M', DOS_OWNER, 0x3000, "SC").damaged(0xD000, DosArena::Damage::NOT_A_BLOCK, 0, 0x0FFF);
         return a;
       },
       {"ALPHA", "-", "-"}, "arena: damaged at D000h (not an M or Z block)"},
      {"the first block's size runs past FFFFh",
       [] {
         DosArena a(LIST_OF_LISTS, 0x0100, 0x9FFF);
         a.damaged(0x0100, DosArena::Damage::SIZE, 'M', 0xFFFF);
         return a;
       },
       {"-", "-", "-"}, "arena: damaged at 0100h (its size runs past FFFFh)"},
      {"an 'M' that ends at 10000h leaves no room for a block behind it",
       [] {
         DosArena a = conventional(0x9FFF, 'Z');
         a.then_at(emu8086::TOP_OF_MEMORY, 'M', DOS_OWNER, 0x3000, "SC")
             .then('M', BETA, 0x0FFF, "BETA")
             .damaged(0xE000, DosArena::Damage::SIZE, 'M', 0x1FFF);
         return a;
       },
       {"ALPHA", "BETA", "-"}, "arena: damaged at E000h (its size runs past FFFFh)"},
      {"a 'Z' whose size runs past FFFFh",
       [] {
         DosArena a = conventional(0x9FFF, 'Z');
         a.then_at(emu8086::TOP_OF_MEMORY, 'M', DOS_OWNER, 0x3000, "SC")
             .then('M', BETA, 0x0FFF, "BETA")
             .damaged(0xE000, DosArena::Damage::SIZE, 'Z', 0x2000);
         return a;
       },
       {"ALPHA", "BETA", "-"}, "arena: damaged at E000h (its size runs past FFFFh)"},
      {"3,838 empty blocks before ALPHA's",
       [] {
         DosArena a(LIST_OF_LISTS, 0x0100, 0xFFFF);
         for (int i = 0; i < 0x0EFF; ++i) a.then('M', DOS_OWNER, 0);
         a.then('M', ALPHA, 0x6FFD, "ALPHA");
         emu8086::add_harness_blocks(a, 'Z', "KVRLIST");
         return a.psp(ALPHA, 0);
       },
       {"ALPHA", "-", "-"}, ""},
  };
  return cases;
}

TEST(KvrlistComArenas, NamesTheOwnersTheArenaGives) {
  const std::vector<census::FarPtr> drivers = {make_far_ptr(0x2000, 0), make_far_ptr(0xD100, 0),
                                               make_far_ptr(0xE100, 0)};
  census_image::ImageBuilder image;
  image.put_chain(0x66, drivers, {1, 2, 3}, census_cases::WALK_NOWHERE);
  for (const ArenaCase& c : arena_cases()) {
    const DosArena arena = c.build();
    const emu8086::ListingComparison comparison =
        emu8086::compare_listing_with_report(emu8086::kvrlist_com(), emu8086::dos_machine(image, arena), 0x66);
    EXPECT_EQ(comparison.failure, "") << c.why;
    std::istringstream lines(comparison.listing);
    std::vector<std::string> owners;
    std::string line, arena_line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string position, address, linear, units, total, owner;
      if (line.rfind("arena:", 0) == 0) arena_line = line;
      if (census_test::is_handler_line(line) && fields >> position >> address >> linear >> units >> total >> owner) {
        owners.push_back(owner);
      }
    }
    EXPECT_EQ(owners, std::vector<std::string>(c.owners, c.owners + 3)) << c.why << "\n" << comparison.listing;
    EXPECT_EQ(arena_line, c.arena_line) << c.why;
  }
}

// The arena DOSBox 0.74 leaves with ALPHA and DELTA loaded low, BETA (a
// .COM, which LH loads low) and GAMMA (a small EXE, loaded high), as
// measured there: its list of lists at 0080:0026, the first block 016Fh, a
// 0040h-owned block with no PSP, every program's environment in a block of
// its own (BETA's in upper memory), upper memory behind the link at 9FFFh
// with the link state off.  The running program's block is the harness's.
TEST(KvrlistComArenas, TheArenaDosBoxLeaves) {
  constexpr uint16_t ALPHA_PSP = 0x0191, BETA_PSP = 0x01DA, DELTA_PSP = 0x022C, GAMMA_PSP = 0xD013;
  DosArena arena(emu8086::DOSBOX_LIST_OF_LISTS, 0x016F, 0x9FFF);
  arena.then('M', DOS_OWNER, 0x0001)
      .then('M', FREE_OWNER, 0x0004)
      .then('M', 0x0040, 0x0010)
      .then('M', ALPHA_PSP, 0x0008)
      .then('M', ALPHA_PSP, 0x0048, "ALPHA")
      .then('M', BETA_PSP, 0x0048, "BETA")
      .then('M', DELTA_PSP, 0x0008)
      .then('M', DELTA_PSP, 0x0048, "DELTA")
      .then('M', FREE_OWNER, static_cast<uint16_t>(emu8086::ENVIRONMENT_SEGMENT - 1 - 0x0274 - 1));
  emu8086::add_harness_blocks(arena, 'Z', "KVRLIST");
  arena.then_at(0x9FFF, 'M', DOS_OWNER, 0x3000, "SC")
      .then('M', BETA_PSP, 0x0008)
      .then('M', GAMMA_PSP, 0x0008)
      .then('M', GAMMA_PSP, 0x004A, "GAMMA")
      .then('Z', FREE_OWNER, 0x1FA2);
  const auto path = [](const char* name) {
    return emu8086::environment_bytes({"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM"}, std::string("C:\\") + name);
  };
  arena.psp(ALPHA_PSP, 0x0188).bytes(0x1880, path("ALPHA.COM"))
      .psp(BETA_PSP, 0xD001).bytes(0xD0010, path("BETA.COM"))
      .psp(DELTA_PSP, 0x0223).bytes(0x2230, path("DELTA.EXE"))
      .psp(GAMMA_PSP, 0xD00A).bytes(0xD00A0, path("GAMMA.EXE"));
  arena.stray(0x0117, 'M', 0x0118, 0x0012).stray(0x012A, 'M', 0x0118, 0x0044);

  // GAMMA installed last: first in the chain.
  const std::vector<census::FarPtr> drivers = {make_far_ptr(GAMMA_PSP, 0x047D), make_far_ptr(GAMMA_PSP, 0x0460),
                                               make_far_ptr(DELTA_PSP, 0x0460), make_far_ptr(BETA_PSP, 0x0460),
                                               make_far_ptr(ALPHA_PSP, 0x0460)};
  census_image::ImageBuilder image;
  image.put_chain(0x66, drivers, {30, 20, 7, 100, 5}, make_far_ptr(0xF000, 0x1060));
  const emu8086::ListingComparison comparison =
      emu8086::compare_listing_with_report(emu8086::kvrlist_com(), emu8086::dos_machine(image, arena), 0x66);
  EXPECT_EQ(comparison.failure, "");
  EXPECT_EQ(comparison.listing,
            "vector 66h: entry 0000:0198 holds D013:047D\n"
            "      #  handler    linear  units  total  owner\n"
            "      0  D013:047D  0D05AD     30     30  GAMMA\n"
            "      1  D013:0460  0D0590     20     50  GAMMA\n"
            "      2  022C:0460  002720      7     57  DELTA\n"
            "      3  01DA:0460  002200    100    157  BETA\n"
            "      4  0191:0460  001D70      5    162  ALPHA\n"
            "end: F000:1060 (owner -) does not carry the signature:\n"
            "     00 00 00 00 00 00 00 00 00 00 \"..........\" is not \"KVR DRIVER\"\n"
            "total 162, exit status 162\n");
}

// A header belongs to the block whose data hold its first byte: not to the
// block before when it starts on the next block's control block, and by its
// linear address whatever its segment; one at 1 MiB and up, read 1 MiB lower
// on an 8086 (A20 off), to what holds that.
TEST(KvrlistComArenas, HeadersAtTheEdgesOfABlock) {
  DosArena arena(LIST_OF_LISTS, 0x0100, 0xFFFF);
  arena.then('M', DOS_OWNER, 0x0EFE, "SC").then('M', ALPHA, 0x0FFF, "ALPHA").then('M', FREE_OWNER, 0x5FFD);
  emu8086::add_harness_blocks(arena, 'Z', "KVRLIST");
  arena.psp(ALPHA, 0);
  const struct {
    census::FarPtr at;
    const char* owner;
  } cases[] = {
      {make_far_ptr(0x1000, 0x0000), "ALPHA"},  // ALPHA's first byte
      {make_far_ptr(0x1FFF, 0x000F), "-"},      // the last byte of the control block behind ALPHA's
      {make_far_ptr(0x2000, 0x0020), "free"},
      {make_far_ptr(0x0F00, 0x1100), "ALPHA"},  // linear 10100h
      {make_far_ptr(0x0101, 0x0000), "DOS"},    // the DOS block's first byte
      {make_far_ptr(0xFFFF, 0x0030), "-"},      // linear 100020h, read at 000020h: the 8086 wraps
  };
  std::vector<census::FarPtr> drivers;
  std::vector<uint8_t> units;
  for (const auto& c : cases) {
    drivers.push_back(c.at);
    units.push_back(1);
  }
  census_image::ImageBuilder image;
  image.put_chain(0x66, drivers, units, census_cases::WALK_NOWHERE);
  const emu8086::ListingComparison comparison =
      emu8086::compare_listing_with_report(emu8086::kvrlist_com(), emu8086::dos_machine(image, arena), 0x66);
  EXPECT_EQ(comparison.failure, "");
  std::istringstream lines(comparison.listing);
  std::string line;
  size_t i = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string position, address, linear, units_text, total, owner;
    if (!census_test::is_handler_line(line) || !(fields >> position >> address >> linear >> units_text >> total >> owner)) {
      continue;
    }
    ASSERT_LT(i, std::size(cases)) << comparison.listing;
    EXPECT_EQ(owner, cases[i].owner) << line;
    ++i;
  }
  EXPECT_EQ(i, std::size(cases)) << comparison.listing;
}

// Handlers left dangling by programs that ended without unhooking: one in
// a free block; the header that ends the walk in the harness's environment,
// which KVRLIST's PSP owns; on vector 67h the first header in KVRLIST's own
// code.  Each gets its warning, and the listing is census-report's.
TEST(KvrlistComArenas, WarnsOfDanglingHandlers) {
  DosArena arena(LIST_OF_LISTS, 0x0100, 0xFFFF);
  arena.then('M', DOS_OWNER, 0x0EFE, "SC").then('M', ALPHA, 0x0FFF, "ALPHA").then('M', FREE_OWNER, 0x5FFD);
  emu8086::add_harness_blocks(arena, 'Z', "KVRLIST");
  arena.psp(ALPHA, 0);
  census_image::ImageBuilder image;
  image.put_chain(0x66, {make_far_ptr(0x1000, 0x0100), make_far_ptr(0x2000, 0x0020)}, {1, 2},
                  make_far_ptr(emu8086::ENVIRONMENT_SEGMENT, 0xF000));
  image.put_chain(0x67, {}, {}, make_far_ptr(emu8086::PROGRAM_SEGMENT, 0x0100));
  const struct {
    const char* tail;
    uint16_t vector;
    std::vector<std::string> warnings;
  } cases[] = {
      {"", 0x66,
       {"warning: handler 1 at 2000:0020 lies in free memory:",
        "warning: handler 2 at 7FFE:F000 lies in the memory DOS gave KVRLIST"}},
      {"67", 0x67, {"warning: handler 0 at 8FFF:0100 lies in the memory DOS gave KVRLIST"}},
  };
  for (const auto& c : cases) {
    emu8086::MachineSetup setup = emu8086::dos_machine(image, arena);
    setup.command_tail = c.tail;
    const emu8086::ListingComparison comparison =
        emu8086::compare_listing_with_report(emu8086::kvrlist_com(), setup, c.vector);
    EXPECT_EQ(comparison.failure, "") << c.tail;
    std::istringstream lines(comparison.listing);
    std::vector<std::string> warnings;
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("warning:", 0) == 0) warnings.push_back(line);
    }
    EXPECT_EQ(warnings, c.warnings) << comparison.listing;
  }
}

}  // namespace
