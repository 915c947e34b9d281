// One machine for each DOS a user runs, laid out as that DOS documents its
// memory (the List of Lists with the NUL device where that DOS keeps it,
// its own blocks and their sub-blocks, upper memory with the link off as it
// keeps it, names and environments as it leaves them), with a driver header
// in each kind of place and the owner it must show stated here, in text
// and as JSON's owner and owner_kind.  Each is checked in census-report
// over the machine's memory, and KVRLIST.COM on the emulated 8086, handed
// the machine's List of Lists by function 52h, must list it the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "report/chain_report.h"
#include "tests/census/walk_cases.h"
#include "tests/emu8086/kvrlist_com_cases.h"
#include "tests/support/handler_line.h"
#include "tests/support/written_text.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using emu8086::DOS_OWNER;
using emu8086::DosArena;
using emu8086::FREE_OWNER;
using emu8086::SubBlockSpec;

// Where DOS keeps its List of Lists in these machines (linear 00626h).
const census::FarPtr LIST_OF_LISTS = census::make_far_ptr(0x0060, 0x0026);

struct Owned {
  FarPtr header;
  const char* owner;  // as the listing shows it
  const char* json_owner;  // JSON's "owner": a string, or null
  const char* kind;
};

struct DosRow {
  const char* dos;
  std::function<DosArena()> build;
  std::vector<Owned> headers;
};

// The harness's environment and KVRLIST's own block from 7FFDh, the
// conventional blocks before them free from `from` on; KVRLIST's block is a
// 'Z' when upper memory follows with the link off as FreeDOS keeps it, an
// 'M' when the root behind it is the 'Z' (MS-DOS) or there is nothing behind.
void free_up_to_the_harness(DosArena& arena, char program_type) {
  arena.then('M', FREE_OWNER, static_cast<uint16_t>(emu8086::ENVIRONMENT_SEGMENT - 2 - arena.next_paragraph()));
  emu8086::add_harness_blocks(arena, program_type, "KVRLIST");
}

// MS-DOS 5 and 6: DOS's data block SD with the CONFIG.SYS drivers and
// tables, its code block SC, a program, 386MAX's own block; upper memory
// from 9FFFh with a DEVICEHIGH driver (both readings of its unverified
// layout: an SD block, and a block of DOS's own without a name) and a
// program loaded high.  `root_is_last`: the link off as MS-DOS keeps it (the
// root is the 'Z'), else as FreeDOS and DOSBox do (the block before it).
DosArena ms_dos_5(bool root_is_last) {
  DosArena arena(LIST_OF_LISTS, 0x0100, 0x9FFF);
  arena.then('M', DOS_OWNER, 0x00FF, "SD")
      .sub_blocks(0x0100, {{'D', false, 0x0020, "SETVER", "SETVER (device)"},
                           {'D', false, 0x0040, "HIMEM", "HIMEM (device)"},
                           {'F', false, 0x0030, "", ""},
                           {'X', false, 0x0008, "", ""},
                           {'B', false, 0x0020, "", ""},
                           {'L', false, 0x0004, "", ""},
                           {'S', false, 0x003C, "", ""}})
      .then('M', DOS_OWNER, 0x000F, "SC")
      .then('M', 0x0211, 0x0FFF, "DOSKEY")
      .then('M', 0xFFFA, 0x00FF)
      .name_owner(0x0211, "DOSKEY");
  free_up_to_the_harness(arena, root_is_last ? 'M' : 'Z');
  arena.then_at(0x9FFF, root_is_last ? 'Z' : 'M', DOS_OWNER, 0x3000, "SC")
      .then('M', DOS_OWNER, 0x00FF, "SD")
      .sub_blocks(0xD000, {{'D', false, 0x00C0, "ANSI", "ANSI (device)"}})
      .then('M', DOS_OWNER, 0x007F)
      .sub_blocks(0xD100, {{'D', false, 0x0070, "MOUSE", "MOUSE (device)"}})
      .then('M', 0xD181, 0x0100, "SMARTDRV")
      .then('Z', FREE_OWNER, 0x2D7D)
      .name_owner(0xD181, "SMARTDRV");
  return arena;
}

const std::vector<Owned> MS_DOS_5_HEADERS = {
    {make_far_ptr(0x0123, 0x0000), "HIMEM (device)", "HIMEM", "device"},
    {make_far_ptr(0x0102, 0x0000), "SETVER (device)", "SETVER", "device"},
    {make_far_ptr(0x01C4, 0x0000), "DOS", "DOS", "dos"},  // in STACKS
    {make_far_ptr(0x0201, 0x0000), "DOS", "DOS", "dos"},
    {make_far_ptr(0x0212, 0x0100), "DOSKEY", "DOSKEY", "program"},
    {make_far_ptr(0x1212, 0x0000), "memory manager", "memory manager", "memory_manager"},
    {make_far_ptr(0xA000, 0x0000), "DOS", "DOS", "dos"},  // the root over the video hole
    {make_far_ptr(0xD002, 0x0000), "ANSI (device)", "ANSI", "device"},
    {make_far_ptr(0xD102, 0x0000), "MOUSE (device)", "MOUSE", "device"},
    {make_far_ptr(0xD182, 0x0100), "SMARTDRV", "SMARTDRV", "program"},
    {make_far_ptr(0xF000, 0x0000), "free", "free", "free"},
    // DOS=HIGH, but the emulated 8086 has no HMA: read at 000030h, A20 off
    {make_far_ptr(0xFFFF, 0x0040), "- (wrapped)", nullptr, "outside"},
};

const std::vector<DosRow>& dos_rows() {
  static const std::vector<DosRow> rows = {
      {"MS-DOS 4: DOS's blocks unnamed, drivers in sub-blocks with space-padded names",
       [] {
         DosArena arena(LIST_OF_LISTS, 0x0100, 0x00FF);  // +66h: an EMS buffer field
         arena.then('M', DOS_OWNER, 0x00FF)
             .sub_blocks(0x0100, {{'D', false, 0x0040, "ANSI    ", "ANSI (device)"},
                                  {'F', false, 0x0020, "", ""},
                                  {'B', false, 0x0030, "", ""},
                                  {'D', false, 0x0050, "RAMDRIVE", "RAMDRIVE (device)"}})
             .bytes(0x01E50, std::string(1, '\0'))
             .then('M', 0x0201, 0x0FFF, "MOUSE")
             .name_owner(0x0201, "MOUSE");
         free_up_to_the_harness(arena, 'Z');
         return arena;
       },
       {{make_far_ptr(0x0102, 0x0000), "ANSI (device)", "ANSI", "device"},
        {make_far_ptr(0x0143, 0x0000), "DOS", "DOS", "dos"},
        {make_far_ptr(0x0195, 0x0000), "RAMDRIVE (device)", "RAMDRIVE", "device"},
        {make_far_ptr(0x0201, 0x0100), "MOUSE", "MOUSE", "program"},
        {make_far_ptr(0xD000, 0x0000), "-", nullptr, "outside"}}},
      {"MS-DOS 5 and 6, the link off as MS-DOS keeps it: the root is the 'Z'", [] { return ms_dos_5(true); },
       MS_DOS_5_HEADERS},
      {"MS-DOS 5 and 6, the link off with the block before the root the 'Z'", [] { return ms_dos_5(false); },
       MS_DOS_5_HEADERS},
      {"FreeDOS: SD first with NUL-padded driver names, SC over the video hole, DEVICEHIGH in an SD block",
       [] {
         DosArena arena(LIST_OF_LISTS, 0x0100, 0x9FFF);
         arena.then('M', DOS_OWNER, 0x00FF, "SD")
             .sub_blocks(0x0100, {{'D', false, 0x0080, "JEMMEX", "JEMMEX (device)"},
                                  {'D', false, 0x0040, "UDVD2", "UDVD2 (device)"}})
             .bytes(0x01C30, std::string(1, '\0'))
             .then('M', 0x0201, 0x0FFF, "FDAPM")
             .name_owner(0x0201, "FDAPM");
         free_up_to_the_harness(arena, 'Z');
         // Video memory under SC: a 'D' with no sub-block's data word.
         arena.then_at(0x9FFF, 'M', DOS_OWNER, 0x2800, "SC")
             .bytes(0xA0000, "D\x12\x34\x56\x78")
             .then('M', DOS_OWNER, 0x00FF, "SD")
             .sub_blocks(0xC800, {{'D', false, 0x0060, "ANSI", "ANSI (device)"}, {'D', false, 0x0050, "CTMOUSE", "CTMOUSE (device)"}})
             .then('Z', FREE_OWNER, 0x36FF);
         return arena;
       },
       {{make_far_ptr(0x0102, 0x0000), "JEMMEX (device)", "JEMMEX", "device"},
        {make_far_ptr(0x0183, 0x0000), "UDVD2 (device)", "UDVD2", "device"},
        {make_far_ptr(0x01D0, 0x0000), "DOS", "DOS", "dos"},
        {make_far_ptr(0x0201, 0x0200), "FDAPM", "FDAPM", "program"},
        {make_far_ptr(0xA001, 0x0000), "DOS", "DOS", "dos"},
        {make_far_ptr(0xC802, 0x0000), "ANSI (device)", "ANSI", "device"},
        {make_far_ptr(0xC863, 0x0000), "CTMOUSE (device)", "CTMOUSE", "device"},
        {make_far_ptr(0xD000, 0x0000), "free", "free", "free"}}},
      {"DR-DOS 7: SC blocks whose sub-blocks name themselves, 7-byte names, XMS UMBs and excluded ranges",
       [] {
         DosArena arena(LIST_OF_LISTS, 0x0100, 0x9FFF);
         arena.then('M', DOS_OWNER, 0x00FF, "SC")
             .sub_blocks(0x0100, {{'D', true, 0x0080, "EMM386", "EMM386 (device)"},
                                  {'D', true, 0x0040, "DPMSSYS", "DPMSSYS (device)"},
                                  {'M', true, 0x003F, "", ""}})
             .then('M', 0x0201, 0x0FFF, "NWCACHE")
             .name_owner(0x0201, "NWCACHE");
         free_up_to_the_harness(arena, 'Z');
         arena.then_at(0x9FFF, 'M', 0x0007, 0x2800)
             .then('M', DOS_OWNER, 0x00FF, "SC")
             .sub_blocks(0xC800, {{'D', true, 0x00F0, "ANSI", "ANSI (device)"}})
             .then('M', 0x0006, 0x06FF)
             .then('Z', FREE_OWNER, 0x2FFF);
         return arena;
       },
       {{make_far_ptr(0x0102, 0x0000), "EMM386 (device)", "EMM386", "device"},
        {make_far_ptr(0x0182, 0x0000), "DPMSSYS (device)", "DPMSSYS", "device"},
        {make_far_ptr(0x01C2, 0x0000), "DOS", "DOS", "dos"},
        {make_far_ptr(0x0202, 0x0000), "NWCACHE", "NWCACHE", "program"},
        {make_far_ptr(0xB000, 0x0000), "excluded", "excluded", "memory_manager"},
        {make_far_ptr(0xC802, 0x0000), "ANSI (device)", "ANSI", "device"},
        {make_far_ptr(0xCA00, 0x0000), "XMS UMB", "XMS UMB", "memory_manager"},
        {make_far_ptr(0xFFFE, 0x0100), "- (wrapped)", nullptr, "outside"}}},  // no HMA on an 8086
      {"Enhanced DR-DOS: the kernel's data, the List of Lists among them, in a sub-block of the first block",
       [] {
         // As the kernel of 2025 keeps it under HIMEMX and JEMM386 with
         // DOS=HIGH,UMB (its own dumps, tests/freedos): the first block SC
         // holds the CONFIG.SYS drivers' sub-blocks, whose data words name
         // the paragraph behind them, and last an 'M' sub-block of the
         // kernel's data with the List of Lists at 01B9:0006; HIDEVICE's
         // driver in an SC block of upper memory.
         DosArena arena(census::make_far_ptr(0x01B9, 0x0006), 0x010B, 0x9FFF);
         arena.then('M', DOS_OWNER, 0x0255, "SC")
             .sub_blocks(0x010B, {{'F', false, 0x000C, "SD", ""},
                                  {'D', false, 0x0084, "HIMEMX", "HIMEMX (device)"},
                                  {'D', false, 0x0006, "KVRSYS", "KVRSYS (device)"},
                                  {'D', false, 0x0006, "KVRSYS", "KVRSYS (device)"},
                                  {'M', false, 0x0009, "SD", ""},
                                  {'M', false, 0x01AA, "SD", ""}})
             .then('M', 0x0367, 0x0004)
             .then('M', 0x0367, 0x005B, "KVRDRV")
             .name_owner(0x0367, "KVRDRV");
         free_up_to_the_harness(arena, 'Z');
         arena.then_at(0x9FFF, 'M', DOS_OWNER, 0x2E08, "SC")
             .then('M', DOS_OWNER, 0x0007, "SC")
             .sub_blocks(0xCE08, {{'D', false, 0x0006, "KVRSYS", "KVRSYS (device)"}})
             .then('M', DOS_OWNER, 0x004C, "SC")
             .then('Z', FREE_OWNER, 0x21A2);
         return arena;
       },
       {{make_far_ptr(0x011A, 0x0010), "HIMEMX (device)", "HIMEMX", "device"},
        {make_far_ptr(0x019F, 0x0016), "KVRSYS (device)", "KVRSYS", "device"},
        {make_far_ptr(0x01A6, 0x0016), "KVRSYS (device)", "KVRSYS", "device"},
        {make_far_ptr(0x01B7, 0x0100), "DOS", "DOS", "dos"},
        {make_far_ptr(0x0367, 0x0590), "KVRDRV", "KVRDRV", "program"},
        {make_far_ptr(0xCE0A, 0x0016), "KVRSYS (device)", "KVRSYS", "device"},
        {make_far_ptr(0xCE11, 0x0000), "DOS", "DOS", "dos"},
        {make_far_ptr(0xCE5E, 0x0000), "free", "free", "free"}}},
      {"Enhanced DR-DOS with INSTALL=: the kernel's data in an SC block behind the programs INSTALL= loaded",
       [] {
         // As that kernel keeps it with INSTALL= and HIINSTALL= lines: the
         // first block holds the drivers, the List of Lists (026E:0006) is
         // in a later block of DOS's own.
         DosArena arena(census::make_far_ptr(0x026E, 0x0006), 0x010B, 0x9FFF);
         arena.then('M', DOS_OWNER, 0x0099, "SC")
             .sub_blocks(0x010B, {{'F', false, 0x000C, "SD", ""},
                                  {'D', false, 0x0084, "HIMEMX", "HIMEMX (device)"},
                                  {'D', false, 0x0006, "KVRSYS", "KVRSYS (device)"}})
             .then('M', 0x01A9, 0x0002)
             .then('M', 0x01A9, 0x005B, "KVRDRV")
             .then('M', 0x0205, 0x005B, "KVRDRV")
             .then('M', DOS_OWNER, 0x01B5, "SC")
             .sub_blocks(0x0260, {{'M', false, 0x0009, "SD", ""}, {'M', false, 0x01AA, "SD", ""}})
             .name_owner(0x01A9, "KVRDRV")
             .name_owner(0x0205, "KVRDRV");
         free_up_to_the_harness(arena, 'Z');
         arena.then_at(0x9FFF, 'M', DOS_OWNER, 0x3000, "SC").then('Z', FREE_OWNER, 0x1FFF);
         return arena;
       },
       {{make_far_ptr(0x011A, 0x0010), "HIMEMX (device)", "HIMEMX", "device"},
        {make_far_ptr(0x019F, 0x0016), "KVRSYS (device)", "KVRSYS", "device"},
        {make_far_ptr(0x01A9, 0x0590), "KVRDRV", "KVRDRV", "program"},
        {make_far_ptr(0x0205, 0x0590), "KVRDRV", "KVRDRV", "program"},
        {make_far_ptr(0x026C, 0x0100), "DOS", "DOS", "dos"},
        {make_far_ptr(0xA000, 0x0000), "DOS", "DOS", "dos"},
        {make_far_ptr(0xD001, 0x0000), "free", "free", "free"}}},
      {"DOS 3.3: stale name bytes, CONFIG.SYS drivers in DOS's block, a freed environment taken again",
       [] {
         DosArena arena(LIST_OF_LISTS, 0x0100, 0x4D5A);  // +66h: past the list's end
         arena.then('M', DOS_OWNER, 0x0100)
             .bytes(0x1008, "C:\\DOS\\A")
             .then('M', 0x0202, 0x0FFF, "C:\\DOS")        // the TSR: freed its environment (1202h)
             .then('M', 0x1213, 0x0010)                   // which KVRDUMP's environment now is
             .then('M', 0x1213, 0x0FFF, "PATH=C:")
             .psp(0x0202, 0x1202)
             .psp(0x1213, 0x1202)
             .bytes(0x12020, emu8086::environment_bytes({"COMSPEC=C:\\COMMAND.COM"}, "C:\\KVRDUMP.COM"))
             .name_owner(0x0202, "?")
             .name_owner(0x1213, "KVRDUMP");
         free_up_to_the_harness(arena, 'Z');
         return arena;
       },
       {{make_far_ptr(0x0110, 0x0000), "DOS", "DOS", "dos"},
        {make_far_ptr(0x0202, 0x0100), "?", "?", "unknown"},
        {make_far_ptr(0x1202, 0x0080), "KVRDUMP", "KVRDUMP", "program"},
        {make_far_ptr(0x1213, 0x0100), "KVRDUMP", "KVRDUMP", "program"}}},
      {"DOS 3.0: the NUL device at +28h",
       [] {
         DosArena arena(LIST_OF_LISTS, 0x0100, 0x0141, 0x28);  // +66h: not part of the list
         arena.then('M', DOS_OWNER, 0x0040)
             .then('M', 0x0142, 0x0FFF)
             .then('M', 0x0142, 0x0010)
             .psp(0x0142, 0x1142)
             .bytes(0x11420, emu8086::environment_bytes({"PATH=C:\\"}, "C:\\TSR.COM"))
             .name_owner(0x0142, "TSR");
         free_up_to_the_harness(arena, 'Z');
         return arena;
       },
       {{make_far_ptr(0x0101, 0x0100), "DOS", "DOS", "dos"},
        {make_far_ptr(0x0142, 0x0100), "TSR", "TSR", "program"},
        {make_far_ptr(0x1142, 0x0080), "TSR", "TSR", "program"},
        {make_far_ptr(0x2000, 0x0000), "free", "free", "free"}}},
      {"DOS 2: the NUL device at +17h, no program path behind the environment",
       [] {
         DosArena arena(LIST_OF_LISTS, 0x0100, 0x9FFF, 0x17);
         arena.then('M', DOS_OWNER, 0x0040)
             .then('M', 0x0142, 0x0FFF, "PRINT")
             .then('M', 0x0142, 0x0010)
             .psp(0x0142, 0x1142)
             .bytes(0x11420, emu8086::environment_bytes({"PATH=A:\\"}, ""))
             .name_owner(0x0142, "PRINT");
         free_up_to_the_harness(arena, 'Z');
         return arena;
       },
       {{make_far_ptr(0x0142, 0x0100), "PRINT", "PRINT", "program"},
        {make_far_ptr(0x3000, 0x0000), "free", "free", "free"},
        {make_far_ptr(0xA000, 0x0000), "-", nullptr, "outside"}}},
      {"a copy of the List of Lists lower in memory, naming a stale block",
       [] {
         DosArena arena(census::make_far_ptr(0x00A0, 0x0026), 0x0100, 0xFFFF);
         arena.then('M', DOS_OWNER, 0x00FF, "SD").then('M', 0x0201, 0x0FFF, "ALPHA").name_owner(0x0201, "ALPHA");
         free_up_to_the_harness(arena, 'Z');
         // The copy at 0500h: its first block (00C0h) a stale 'M' with no block behind it.
         DosArena copy(census::make_far_ptr(0x0040, 0x0100), 0x00C0, 0xFFFF);
         copy.then('M', 0x00C1, 0x0005, "STALE");
         for (const auto& byte : copy.taken()) arena.bytes(byte.first, std::string(1, static_cast<char>(byte.second)));
         return arena;
       },
       {{make_far_ptr(0x0201, 0x0100), "ALPHA", "ALPHA", "program"},
        {make_far_ptr(0x0101, 0x0000), "DOS", "DOS", "dos"}}},
  };
  return rows;
}

std::string json_report(const std::vector<uint8_t>& megabyte) {
  const census_image::AddressSpace space(megabyte);
  return census_test::chain_report_text(space.memory(), census_report::ReportFormat::JSON);
}

std::vector<std::string> owner_column(const std::string& listing) {
  std::vector<std::string> owners;
  size_t at = listing.find('\n', listing.find("owner\n")) + 1;
  while (at < listing.size()) {
    const size_t end = listing.find('\n', at);
    const std::string line = listing.substr(at, end - at);
    if (census_test::is_handler_line(line)) owners.push_back(line.substr(emu8086::OWNER_COLUMN));
    at = end + 1;
  }
  return owners;
}

TEST(KvrlistComDosRows, EachDosGivesTheOwnersItsLayoutMeans) {
  for (const DosRow& row : dos_rows()) {
    const DosArena arena = row.build();
    std::vector<FarPtr> headers;
    std::vector<std::string> owners;
    for (const Owned& owned : row.headers) headers.push_back(owned.header), owners.push_back(owned.owner);
    census_image::ImageBuilder image;
    image.put_chain(0x66, headers, std::vector<uint8_t>(headers.size(), 1), census_cases::WALK_NOWHERE);
    const emu8086::MachineSetup setup = emu8086::dos_machine(image, arena);

    const emu8086::ListingComparison comparison = emu8086::compare_listing_with_report(emu8086::kvrlist_com(), setup, 0x66);
    EXPECT_EQ(comparison.failure, "") << row.dos;
    EXPECT_EQ(owner_column(comparison.expected), owners) << row.dos << "\n" << comparison.expected;
    EXPECT_EQ(owner_column(comparison.listing), owners) << row.dos << "\n" << comparison.listing;
    EXPECT_EQ(emu8086::owner_mismatch(comparison.listing, arena), "") << row.dos;

    const std::string json = json_report(setup.memory);
    for (const Owned& owned : row.headers) {
      const std::string owner = owned.json_owner ? "\"" + std::string(owned.json_owner) + "\"" : "null";
      const bool wrapped = census::linear_address(owned.header) >= emu8086::MEGABYTE;
      EXPECT_NE(json.find("\"owner\": " + owner + ", \"owner_kind\": \"" + owned.kind + "\", \"wrapped\": " +
                          (wrapped ? "true" : "false") + "}"),
                std::string::npos)
          << row.dos << ": " << owned.owner << "\n" << json;
    }
  }
}

}  // namespace
