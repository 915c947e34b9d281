// The owner column: the DOS memory arena found in a dump by the NUL
// device's header, walked across upper memory, and read without trusting a
// damaged block; each owner named from its own block or its program path.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/chain_report.h"
#include "report/arena_walk.h"
#include "report/list_of_lists.h"
#include "report/owners.h"
#include "report/html_view.h"
#include "tests/census/walk_cases.h"
#include "tests/emu8086/dos_rows.h"
#include "tests/report/dos_machine.h"
#include "tests/support/handler_line.h"
#include "tests/support/report_json.h"
#include "tests/support/written_text.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::AddressSpace;
using census_image::ImageBuilder;
using census_test::Block;

// A machine laid out as DOSBox lays out its arena (upper memory kept behind
// the last conventional block while the link is off), with a handler in
// every kind of place a header can be.
const std::vector<Block> CONVENTIONAL = {
    {0x016F, 'M', 0x0008, 0x0001, ""},         // DOS
    {0x0171, 'M', 0x0000, 0x0004, ""},         // free
    {0x0176, 'M', 0x0040, 0x0010, ""},         // an owner that holds no PSP
    {0x0187, 'M', 0x0191, 0x0008, ""},         // ALPHA's environment
    {0x0190, 'M', 0x0191, 0x0048, "ALPHA"},    //
    {0x01D9, 'M', 0x01DA, 0x0048, ""},         // BETA: no name, a program path
    {0x0222, 'M', 0x01DA, 0x0010, ""},         // BETA's environment
    {0x0233, 'M', 0x0234, 0x0020, "GAM MA"},   // no printable name, no environment
    {0x0254, 'Z', 0x0255, 0x9DAA, "KVRDUMP"},  // ends at 9FFFh
};
// The blocks must join without a gap: a header takes one paragraph, so the next block lies at
// paragraph + 1 + size. 9FFFh + 1 + 3000h = D000h, D000h + 1 + 0100h = D101h, and D101h + 1 +
// 1EFEh = F000h, where the ROM handler's segment begins. A changed size moves the blocks behind
// it.
const std::vector<Block> UPPER = {
    {0x9FFF, 'M', 0x0008, 0x3000, "SC"},     // DOS's link into upper memory
    {0xD000, 'M', 0xD001, 0x0100, "DELTA"},  //
    {0xD101, 'Z', 0x0000, 0x1EFE, ""},       // free up to F000h
};
// A linear address, not a segment. It lies above the vector table and below the first block at
// 016F0h, and it is not on a paragraph boundary. Tests that spoil the NUL device's header write at
// offsets from it: 26h for the attribute, 2Ch for the name.
const uint32_t LIST_OF_LISTS = 0x0826;

// One link of the chain on vector 66h: where its header is put and the units it adds to the
// running total.
struct Handler {
  FarPtr at;
  uint8_t units;
};
// The order here is the order of the chain, so an index here is the handler number in the expected
// reports, and the units add up to their total of 75. Adding or moving an entry changes the
// expected rows, the warnings' numbers and the owner lists below.
const std::vector<Handler> HANDLERS = {
    {make_far_ptr(0x0191, 0x0100), 10},  // ALPHA
    {make_far_ptr(0x0188, 0x0000), 1},   // ALPHA's environment: still ALPHA's
    {make_far_ptr(0x01DA, 0x0100), 20},  // BETA
    {make_far_ptr(0x0172, 0x0000), 2},   // free
    {make_far_ptr(0x0177, 0x0000), 3},   // ?
    {make_far_ptr(0x0234, 0x0100), 4},   // ?
    {make_far_ptr(0x0255, 0x0100), 5},   // KVRDUMP
    {make_far_ptr(0xA000, 0x0000), 6},   // DOS, in upper memory
    {make_far_ptr(0xD001, 0x0100), 7},   // DELTA, in upper memory
    {make_far_ptr(0xF000, 0x1000), 8},   // ROM: in no block
    {make_far_ptr(0xFFFF, 0x0100), 9},   // the HMA
};

ImageBuilder dos_machine(std::vector<Block> conventional = CONVENTIONAL, std::vector<Block> upper = UPPER,
                         uint16_t upper_start = 0x9FFF) {
  ImageBuilder image(census_image::MEGABYTE + 0xFFF0);  // holding the HMA, taken with A20 on
  census_test::put_list_of_lists(image, LIST_OF_LISTS, 0x016F, upper_start);
  census_test::put_blocks(image, conventional);
  census_test::put_blocks(image, upper);
  census_test::put_program(image, 0x01DA, 0x0223, std::string("PATH=C:\\DOS\0COMSPEC=C:\\COMMAND.COM", 35),
                           "C:\\DRIVERS\\BETA.COM");
  census_test::put_program(image, 0x0234, 0x0000, "", "");
  std::vector<FarPtr> handlers;
  std::vector<uint8_t> units;
  for (const Handler& h : HANDLERS) handlers.push_back(h.at), units.push_back(h.units);
  image.put_chain(0x66, handlers, units, make_far_ptr(0x0C00, 0x0040));
  return image;
}

std::string report_of(const ImageBuilder& image, census_report::ReportFormat format) {
  AddressSpace space(image.bytes());
  return census_test::chain_report_text(space.memory(), format);
}
std::string text_report(const ImageBuilder& image) { return report_of(image, census_report::ReportFormat::TEXT); }

// What a warning says after its first lines, as a user reads it.
#define UNHOOKED                                                            \
  "  the program that hooked the vector ended without unhooking it.\n"      \
  "  Run CENSUS or KVRDUMP first, on the batch file's line right after the\n" \
  "  program that may have left it: they are smaller and leave more of that\n" \
  "  memory as it was. Then find the program that ended without unhooking.\n"

// Handler 3 lies in a free block, 6 in KVRDUMP's, and so does the header
// at 0C00:0040 that ends the walk (handler 11): each gets a warning.
TEST(Owners, EachHandlerIsNamedForTheProgramWhoseBlockHoldsIt) {
  EXPECT_EQ(text_report(dos_machine()),
            "vector 66h: entry 0000:0198 holds 0191:0100\n"
            "      #  handler    linear  units  total  owner\n"
            "      0  0191:0100  001A10     10     10  ALPHA\n"
            "      1  0188:0000  001880      1     11  ALPHA\n"
            "      2  01DA:0100  001EA0     20     31  BETA\n"
            "      3  0172:0000  001720      2     33  free\n"
            "      4  0177:0000  001770      3     36  ?\n"
            "      5  0234:0100  002440      4     40  ?\n"
            "      6  0255:0100  002650      5     45  KVRDUMP\n"
            "      7  A000:0000  0A0000      6     51  DOS\n"
            "      8  D001:0100  0D0110      7     58  DELTA\n"
            "      9  F000:1000  0F1000      8     66  -\n"
            "     10  FFFF:0100  1000F0      9     75  HMA\n"
            "end: 0C00:0040 (owner KVRDUMP) does not carry the signature:\n"
            "     00 00 00 00 00 00 00 00 00 00 \"..........\" is not "
            "\"KVR DRIVER\"\n"
            "warning: handler 3 at 0172:0000 lies in free memory:\n" UNHOOKED
            "warning: handler 6 at 0255:0100 lies in the memory DOS gave KVRDUMP\n"
            "  when it started:\n" UNHOOKED
            "warning: handler 11 at 0C00:0040 lies in the memory DOS gave KVRDUMP\n"
            "  when it started:\n" UNHOOKED
            "total 75, exit status 75\n");
}

// Vector 2000h's entry, FFFF:8000, lies outside the vector table, where no
// program hooks a vector through DOS (under DOS=HIGH, among DOS's own data):
// the handler in free memory, and the end in KVRDUMP's, get no warning, and
// a note says why in the text and on the page.
TEST(Owners, NoWarningForAVectorWhoseEntryLiesOutsideTheVectorTable) {
  ImageBuilder image = dos_machine();
  image.put_chain(0x2000, {make_far_ptr(0x0172, 0x0000)}, {2}, make_far_ptr(0x0C00, 0x0040));
  AddressSpace space(image.bytes());
  EXPECT_EQ(census_test::chain_report_text(space.memory(), census_report::ReportFormat::TEXT, 0x2000),
            "vector 2000h: entry FFFF:8000 holds 0172:0000\n"
            "      #  handler    linear  units  total  owner\n"
            "      0  0172:0000  001720      2      2  free\n"
            "end: 0C00:0040 (owner KVRDUMP) does not carry the signature:\n"
            "     00 00 00 00 00 00 00 00 00 00 \"..........\" is not "
            "\"KVR DRIVER\"\n"
            "note: no dangling warning: no program hooks an entry past the vector table\n"
            "total 2, exit status 2\n");
  const std::string html = census_test::written_text([&](FILE* out) {
    census_report::HtmlView page(out);
    census_report::report_chain(page, 0x2000, space.memory());
    page.finish();
  });
  EXPECT_EQ(html.find("ended without unhooking"), std::string::npos);
  EXPECT_NE(html.find("the vector's entry lies outside the vector table, where no program hooks it through DOS"),
            std::string::npos);
}

// The page lists the same dangling handlers among its warnings.
TEST(Owners, ThePageWarnsOfTheSameDanglingHandlers) {
  AddressSpace space(dos_machine().bytes());
  const std::string html = census_test::written_text([&](FILE* out) {
    census_report::HtmlView page(out);
    census_report::report_chain(page, 0x66, space.memory());
    // The page is finished inside the callback, before written_text hands back what was written to
    // `out`.
    page.finish();
  });
  // The page keeps a warning's sentence on one line where the text report breaks it before "when
  // it started", so the text report's strings can't be reused here.
  for (const char* warning : {"handler 3 at 0172:0000 lies in free memory:",
                              "handler 6 at 0255:0100 lies in the memory DOS gave KVRDUMP when it started:",
                              "handler 11 at 0C00:0040 lies in the memory DOS gave KVRDUMP when it started:"}) {
    EXPECT_NE(html.find(warning), std::string::npos) << warning;
  }
}

// The owners column and the arena line of each report.
struct Owners {
  // As printed and in chain order, so entry 7 belongs to handler 7.
  std::vector<std::string> owners;
  std::string arena_line;  // "" when there is none
};
// Picks the owners out of a finished text report, so the cases below compare what a user sees
// rather than the arena's own types.
Owners owners_of(const std::string& report) {
  Owners found;
  // Starts on the line behind the column headings. Were the headings missing, both searches would
  // give npos, and npos + 1 is 0, so the scan would begin at the top of the report.
  size_t at = report.find('\n', report.find("owner\n")) + 1;
  while (at < report.size()) {
    const size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    // Asking rfind to look no further than position 0 makes this a test for a prefix.
    if (line.rfind("arena: ", 0) == 0) found.arena_line = line;
    // The owner is what follows the last pair of spaces. A single space won't do as the mark,
    // since an owner's text may hold one, as "memory manager" does.
    if (census_test::is_handler_line(line)) found.owners.push_back(line.substr(line.rfind("  ") + 2));
    at = end + 1;
  }
  return found;
}

TEST(Owners, UpperMemoryLinkedOrNotDamagedArenasAndNoArena) {
  // Takes the list by value, so CONVENTIONAL and UPPER stay as they are for the other cases. A
  // paragraph that matches no block changes nothing.
  auto with = [](std::vector<Block> blocks, uint16_t paragraph, const Block& replacement) {
    for (Block& block : blocks) {
      if (block.paragraph == paragraph) block = replacement;
    }
    return blocks;
  };
  const std::vector<std::string> all = {"ALPHA", "ALPHA", "BETA", "free", "?", "?", "KVRDUMP", "DOS", "DELTA", "-", "HMA"};
  // What is left when the walk does not enter upper memory: handlers 7 and 8 lose DOS and DELTA.
  // The HMA keeps its name, for it lies above the first megabyte, where no block of the arena can
  // reach.
  const std::vector<std::string> low = {"ALPHA", "ALPHA", "BETA", "free", "?", "?", "KVRDUMP", "-", "-", "-", "HMA"};
  // Ten dashes and then HMA, eleven entries to match HANDLERS.
  std::vector<std::string> none_found(10, "-");
  none_found.push_back("HMA");
  // KVRDUMP's block with its 'Z' turned to 'M' and its size kept, so the next header is still
  // expected at 9FFFh, and the walk gets there without the upper-memory word.
  const Block linked_on = {0x0254, 'M', 0x0255, 0x9DAA, "KVRDUMP"};
  const struct {
    const char* name;
    // A function rather than a finished image, so that a machine is built when its case is run.
    std::function<ImageBuilder()> build;
    Owners expected;
  } cases[] = {
      {"link off: upper memory behind the last conventional block", [] { return dos_machine(); }, {all, ""}},
      {"link on: 'M' blocks lead into upper memory",
       [&] { return dos_machine(with(CONVENTIONAL, 0x0254, linked_on)); }, {all, ""}},
      {"link off, MS-DOS's way: the root is the 'Z', the walk goes on behind it",
       [&] {
         // The walk comes to 9FFFh through the 'M' block below it and finds a 'Z' there. As the
         // upper-memory word names this same block, the 'Z' does not end the walk, and DELTA at
         // D000h is still found.
         return dos_machine(with(CONVENTIONAL, 0x0254, linked_on), with(UPPER, 0x9FFF, {0x9FFF, 'Z', 0x0008, 0x3000, "SC"}));
       },
       {all, ""}},
      {"a root marked 'Z' with no upper-memory word naming it ends the walk",
       [&] {
         // The same blocks as in the case above, with FFFFh for the upper-memory word. The 'Z' at
         // 9FFFh now ends the walk: handler 7 in that block is still DOS's, while handler 8 behind
         // it is in no known block.
         return dos_machine(with(CONVENTIONAL, 0x0254, linked_on), with(UPPER, 0x9FFF, {0x9FFF, 'Z', 0x0008, 0x3000, "SC"}),
                            0xFFFF);
       },
       {{"ALPHA", "ALPHA", "BETA", "free", "?", "?", "KVRDUMP", "DOS", "-", "-", "HMA"}, ""}},
      {"no upper memory (FFFFh)", [] { return dos_machine(CONVENTIONAL, UPPER, 0xFFFF); }, {low, ""}},
      {"upper memory that holds no block", [] { return dos_machine(CONVENTIONAL, UPPER, 0xE000); }, {low, ""}},
      {"upper memory below the end of the last block", [] { return dos_machine(CONVENTIONAL, UPPER, 0x0200); },
       {low, ""}},
      {"a block that is neither M nor Z",
       [&] { return dos_machine(with(CONVENTIONAL, 0x0222, {0x0222, 'X', 0x01DA, 0x0010, ""})); },
       // BETA's environment is in no trusted block: no longer BETA's to name
       {{"ALPHA", "ALPHA", "?", "free", "?", "-", "-", "-", "-", "-", "HMA"},
        "arena: damaged at 0222h (not an M or Z block)"}},
      {"a size past FFFFh",
       [&] { return dos_machine(CONVENTIONAL, with(UPPER, 0xD000, {0xD000, 'M', 0xD001, 0x3000, ""})); },
       {{"ALPHA", "ALPHA", "BETA", "free", "?", "?", "KVRDUMP", "DOS", "-", "-", "HMA"},
        "arena: damaged at D000h (its size runs past FFFFh)"}},
      {"a root not DOS's own is followed only when the blocks from it walk cleanly",
       [&] {
         // The root's owner is 0040h, not DOS's 0008h, and the block behind it would end at D000h
         // + 1 + 3000h = 10001h, past the top. The root is then taken for no root at all: the
         // upper blocks are left out and no damage is reported.
         return dos_machine(CONVENTIONAL, {{0x9FFF, 'M', 0x0040, 0x3000, ""}, {0xD000, 'M', 0xD001, 0x3000, ""}});
       },
       {low, ""}},
      {"an 'M' block that ends at the top leaves no room for the next",
       [&] { return dos_machine(CONVENTIONAL, with(UPPER, 0xD101, {0xD101, 'M', 0x0000, 0x2EFE, ""})); },
       {all, "arena: damaged at D101h (its size runs past FFFFh)"}},
      {"a 'Z' block may end at the top",
       [&] { return dos_machine(CONVENTIONAL, with(UPPER, 0xD101, {0xD101, 'Z', 0x0000, 0x2EFE, ""})); },
       {{"ALPHA", "ALPHA", "BETA", "free", "?", "?", "KVRDUMP", "DOS", "DELTA", "free", "HMA"}, ""}},
      {"an earlier NUL device whose first block is no block is passed over",
       [] {
         ImageBuilder image = dos_machine();
         // This list lies at 0500h, below the real one at 0826h, so a search going upward meets it
         // first. Its first block would be at linear 0300h, where no 'M' or 'Z' is written, and
         // the search has to go on to the real list.
         census_test::put_list_of_lists(image, 0x0500, 0x0030, 0xFFFF);  // 0030h: inside the vector table
         return image;
       },
       {all, ""}},
      {"no NUL device: no arena",
       [] { return dos_machine().put_bytes(census_test::at_linear(LIST_OF_LISTS + 0x2C), "NUL    x"); },
       {none_found, "arena: none found"}},
      {"a NUL device of another attribute: no arena",
       [] { return dos_machine().put_word(census_test::at_linear(LIST_OF_LISTS + 0x26), 0x8000); },
       {none_found, "arena: none found"}},
  };
  for (const auto& c : cases) {
    // One text report serves both checks, so the owners and the arena line come from the same
    // walk.
    const Owners found = owners_of(text_report(c.build()));
    EXPECT_EQ(found.owners, c.expected.owners) << c.name;
    EXPECT_EQ(found.arena_line, c.expected.arena_line) << c.name;
  }
}

// Each DOS's own layout (tests/emu8086/dos_rows.h, the rows KVRLIST.COM
// lists on the emulated 8086 too): the owner of each header as the text
// names it, and as JSON's owner and owner_kind.
TEST(Owners, EachDosGivesTheOwnersItsLayoutMeans) {
  for (const emu8086::DosRow& row : emu8086::dos_rows()) {
    std::vector<FarPtr> headers;
    std::vector<std::string> owners;
    for (const emu8086::Owned& owned : row.headers) headers.push_back(owned.header), owners.push_back(owned.owner);
    ImageBuilder image;
    image.put_chain(0x66, headers, std::vector<uint8_t>(headers.size(), 1), census_cases::WALK_NOWHERE);
    row.build().write(image);
    EXPECT_EQ(owners_of(text_report(image)).owners, owners) << row.dos;

    const std::string json = report_of(image, census_report::ReportFormat::JSON);
    EXPECT_TRUE(census_test::valid_report_json(json)) << row.dos << "\n" << json;
    for (const emu8086::Owned& owned : row.headers) {
      const std::string owner = owned.json_owner ? "\"" + std::string(owned.json_owner) + "\"" : "null";
      const bool wrapped = census::linear_address(owned.header) >= census_image::MEGABYTE;
      EXPECT_NE(json.find("\"owner\": " + owner + ", \"owner_kind\": \"" + owned.kind + "\", \"wrapped\": " +
                          (wrapped ? "true" : "false") + "}"),
                std::string::npos)
          << row.dos << ": " << owned.owner << "\n" << json;
    }
  }
}

// The bytes a DOS file name may hold, and so a program's or a driver's
// name: letters, digits and these marks.
const char NAME_BYTES[] = "!#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~";

// What owner word `owner` stands for in an arena from 2000h: the block at
// 2000h (up to 2FFFh, owned by `block_owner`, named `block_name`), then the
// environment's block at 3000h (owned by `environment_owner`, `environment
// size` paragraphs), the rest free.
std::string owner_named(uint16_t owner, uint16_t block_owner, const std::string& block_name,
                        uint16_t environment_owner = 0x2001, uint16_t environment_size = 0x0100,
                        const std::function<void(ImageBuilder&)>& more = nullptr) {
  ImageBuilder image;
  census_test::put_list_of_lists(image, LIST_OF_LISTS, 0x2000, 0xFFFF);
  // The sizes make the blocks join: 2000h + 1 + 0FFFh = 3000h, and 3000h + 1 + environment_size is
  // where the closing 'Z' block goes. The first two blocks' contents begin at 2001h and 3001h, the
  // PSP and environment segments the tests use.
  census_test::put_blocks(image, {{0x2000, 'M', block_owner, 0x0FFF, block_name},
                                  {0x3000, 'M', environment_owner, environment_size, ""},
                                  {static_cast<uint16_t>(0x3001 + environment_size), 'Z', 0x0000, 0x0100, ""}});
  // Runs after the blocks are in place, so what it writes may overwrite them. Long strings do run
  // over the header behind the environment's block.
  if (more) more(image);
  AddressSpace space(image.bytes());
  const platform::RealModeMemory memory = space.memory();
  // Asks about an owner word directly, with no handler and no chain, so the image needs neither.
  census_report::Owners<platform::RealModeMemory> owners(memory, census_report::find_arena(memory));
  return census_report::owner_text(owners.owner_named(owner)).text;
}

// A name from bytes 8-15 of the owner's own block (name bytes up to a NUL
// or space padding), else from the program path behind the strings of an
// environment whose block the owner still owns, else `?`.
TEST(Owners, NamesComeFromTheOwnBlockThenTheProgramPath) {
  // Each is one paragraph above its block's header, at 2000h and 3000h. A block counts as the
  // program's own when its owner word is the paragraph right behind its header.
  const uint16_t PSP = 0x2001, ENVIRONMENT = 0x3001;
  const struct {
    const char* name;
    std::string block_name;   // of the block at 2000h, owned by 2001h
    uint16_t block_owner;
    std::string strings;      // the environment's strings, each NUL-ended
    std::string path;
    std::string expected;
    // Last and with a default, so the rows leave it out unless they test an environment that has
    // changed hands.
    uint16_t environment_owner = PSP;
  } cases[] = {
      {"the block's name", "ALPHA", PSP, "", "C:\\OTHER.COM", "ALPHA"},
      {"eight bytes, no NUL", "ABCDEFGH", PSP, "", "", "ABCDEFGH"},
      {"a name padded with spaces", "ANSI    ", PSP, "", "", "ANSI"},
      {"a name, a NUL, then stale bytes", std::string("EMM\0C:\\D", 8), PSP, "", "", "EMM"},
      {"the name of a block that is not its own is not used", "ALPHA", 0x1234, "", "C:\\DOS\\BETA.COM", "BETA"},
      {"a name with a space: the path", "AL PHA", PSP, "A=B", "C:\\DOS\\BETA.COM", "BETA"},
      {"DOS 3's stale bytes are no name: the path", "C:\\DOS", PSP, "", "C:\\DOS\\BETA.COM", "BETA"},
      {"a name with a dot: the path", "A.B", PSP, "", "C:\\DOS\\BETA.COM", "BETA"},
      {"a name with a byte from 80h up: the path", "\x81" "BC", PSP, "", "A:GAMMA.EXE", "GAMMA"},
      {"no name, a path after a drive only", "", PSP, "PATH=C:\\", "A:GAMMA.EXE", "GAMMA"},
      {"a path without an extension", "", PSP, "X=1", "C:\\BIN\\NOEXT", "NOEXT"},
      {"a dot in a folder's name", "", PSP, "", "C:\\DIR.X\\FILE", "FILE"},
      {"a name of nine bytes", "", PSP, "", "C:\\NINEBYTES.COM", "?"},
      {"a path that ends in a folder", "", PSP, "", "C:\\DOS\\", "?"},
      {"no path", "", PSP, "", "", "?"},
      {"a path with a space", "", PSP, "", "C:\\MY PROG.COM", "?"},
      {"a path with a plus", "", PSP, "", "C:\\A+B.COM", "?"},
      {"an environment freed: its block now another program's", "", PSP, "", "C:\\KVRDUMP.COM", "?", 0x4001},
      {"an environment freed and not taken again", "", PSP, "", "C:\\KVRDUMP.COM", "?", 0x0000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(owner_named(PSP, c.block_owner, c.block_name, c.environment_owner, 0x0100,
                          [&](ImageBuilder& image) {
                            // put_program writes the NUL that ends the list, and this adds the one
                            // that ends the string: "A=B" becomes A=B, NUL, NUL, the word 1, the
                            // path. With no strings nothing may be added: one more NUL would shift
                            // the word and the path by a byte, and the reader would look for the
                            // path in the wrong place.
                            census_test::put_program(image, PSP, ENVIRONMENT,
                                                     c.strings.empty() ? "" : c.strings + std::string(1, '\0'), c.path);
                          }),
              c.expected)
        << c.name;
  }
}

// Every byte but a NUL and a space, between two name bytes in a block's
// name: a byte of NAME_BYTES keeps the name, any other gives the program
// path's instead.
TEST(Owners, ANameHoldsOnlyTheBytesOfDosNames) {
  const uint16_t PSP = 0x2001;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == ' ') continue;
    const std::string block_name = std::string("A") + static_cast<char>(byte) + "B";
    const bool name_byte = strchr(NAME_BYTES, byte) != nullptr;
    EXPECT_EQ(owner_named(PSP, PSP, block_name, PSP, 0x0100,
                          [&](ImageBuilder& image) { census_test::put_program(image, PSP, 0x3001, "", "C:\\DOS\\BETA.COM"); }),
              name_byte ? block_name : "BETA")
        << "byte " << byte;
  }
}

// Owner words that stand for something other than a program, and programs that yield no name. The
// rows with no `program` function must be settled by the owner word alone, as no PSP is written
// for them; two rows that do give a name mark the limits from the good side.
TEST(Owners, OwnersThatAreNoProgram) {
  const struct {
    const char* name;
    uint16_t owner;
    std::function<void(ImageBuilder&)> program;
    uint16_t environment_size;
    const char* expected;
  } cases[] = {
      {"free", 0x0000, nullptr, 0x0100, "free"},
      {"DOS", 0x0008, nullptr, 0x0100, "DOS"},
      {"DR-DOS: upper memory from XMS", 0x0006, nullptr, 0x0100, "XMS UMB"},
      {"DR-DOS: an excluded range", 0x0007, nullptr, 0x0100, "excluded"},
      {"a memory manager's own, lowest", 0xFFF7, nullptr, 0x0100, "memory manager"},
      {"a memory manager's own, highest", 0xFFFF, nullptr, 0x0100, "memory manager"},
      {"just below a memory manager's", 0xFFF6, nullptr, 0x0100, "?"},
      {"no PSP", 0x0040, nullptr, 0x0100, "?"},
      {"a PSP without an environment", 0x2001,
       [](ImageBuilder& image) { census_test::put_program(image, 0x2001, 0x0000, "", ""); }, 0x0100, "?"},
      {"strings that never end", 0x2001,
       [](ImageBuilder& image) {
         // The x bytes carry no NUL of their own, so no empty string comes between them and the
         // path. The environment's block has 0900h paragraphs, 9000h bytes, and holds all 8000h of
         // them, so its end is not what makes this `?`.
         census_test::put_program(image, 0x2001, 0x3001, std::string(0x8000, 'x'), "C:\\LONG.COM");
       },
       0x0900, "?"},
      {"strings that end past the environment's block", 0x2001,
       [](ImageBuilder& image) { census_test::put_program(image, 0x2001, 0x3001, std::string(0x20, 'x') + '\0', "C:\\LONG.COM"); },
       0x0002, "?"},
      {"strings that end on its last byte", 0x2001,
       [](ImageBuilder& image) { census_test::put_program(image, 0x2001, 0x3001, std::string(0x1E, 'x') + '\0', "C:\\LONG.COM"); },
       0x0002, "LONG"},
      // A path of 128 bytes has no NUL in the 128 bytes it may take; one of 127 has.
      {"a path of 128 bytes", 0x2001,
       [](ImageBuilder& image) {
         // 3 bytes for the drive and root, 114 for the folder and 11 for "\LONGER.COM" make 128,
         // not counting the ending NUL.
         census_test::put_program(image, 0x2001, 0x3001, "", "C:\\" + std::string(114, 'D') + "\\LONGER.COM");
       },
       0x0100, "?"},
      {"a path of 127 bytes", 0x2001,
       [](ImageBuilder& image) {
         // One D fewer gives 127 bytes, and the ending NUL is then the 128th.
         census_test::put_program(image, 0x2001, 0x3001, "", "C:\\" + std::string(113, 'D') + "\\LONGER.COM");
       },
       0x0100, "LONGER"},
  };
  for (const auto& c : cases) {
    // Block owner 5000h and an empty name keep the block at 2000h from naming anything, so a name
    // can come from the program path alone.
    EXPECT_EQ(owner_named(c.owner, 0x5000, "", 0x2001, c.environment_size, c.program), c.expected) << c.name;
  }
}

TEST(Owners, JsonGivesEachOwnerAndTheArena) {
  ImageBuilder image = dos_machine(CONVENTIONAL, {{0x9FFF, 'M', 0x0008, 0x3000, "SC"}, {0xD000, 'Q', 0, 0, ""}});
  const std::string json = report_of(image, census_report::ReportFormat::JSON);
  EXPECT_TRUE(census_test::valid_report_json(json)) << json;
  EXPECT_NE(json.find(R"({"address": "0191:0100", "linear": 6672, "unit_count": 10, "total": 10, "owner": "ALPHA", "owner_kind": "program", "wrapped": false})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"({"address": "A000:0000", "linear": 655360, "unit_count": 6, "total": 51, "owner": "DOS", "owner_kind": "dos", "wrapped": false})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"({"address": "D001:0100", "linear": 852240, "unit_count": 7, "total": 58, "owner": null, "owner_kind": "outside", "wrapped": false})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("findings": [{"kind": "free", "handler": 3, "address": "0172:0000", "lister": null}, )"
                      R"({"kind": "lister", "handler": 6, "address": "0255:0100", "lister": "KVRDUMP"}, )"
                      R"({"kind": "lister", "handler": 11, "address": "0C00:0040", "lister": "KVRDUMP"}], )"
                      R"("total": 75, )"),
            std::string::npos)
      << json;
  EXPECT_EQ(json.substr(json.rfind(", \"arena\": ")),
            R"(, "arena": {"first": "016F", "damaged": {"block": "D000", "reason": "not_a_block"}}})" "\n");

  // A sound arena: found, and not damaged.
  const std::string sound = report_of(dos_machine(), census_report::ReportFormat::JSON);
  EXPECT_TRUE(census_test::valid_report_json(sound)) << sound;
  EXPECT_EQ(sound.substr(sound.rfind(", \"arena\": ")), R"(, "arena": {"first": "016F", "damaged": null}})" "\n");
}

}  // namespace

namespace {

// Blocks only ever lie higher up, so no arena walks for ever: 61,440 empty
// blocks end at the top, and junk ends wherever it stops being a block.
TEST(Owners, NoArenaWalksForEver) {
  ImageBuilder empty_blocks;
  census_test::put_list_of_lists(empty_blocks, LIST_OF_LISTS, 0x1000, 0xFFFF);
  for (uint32_t paragraph = 0x1000; paragraph <= 0xFFFF; ++paragraph) {
    census_test::put_blocks(empty_blocks, {{static_cast<uint16_t>(paragraph), 'M', 0x1234, 0x0000, ""}});
  }
  AddressSpace space(empty_blocks.bytes());
  const census_report::Arena arena = census_report::find_arena(space.memory());
  ASSERT_TRUE(arena.found);
  uint32_t visited = 0;
  const census_report::ArenaEnd end =
      census_report::walk_arena(space.memory(), arena, [&](const census_report::ArenaBlock&) { return ++visited, false; });
  EXPECT_EQ(visited, 0xF000u - 1);
  EXPECT_EQ(end.damage, census_report::ArenaDamage::SIZE);
  EXPECT_EQ(end.block, 0xFFFF);

  // Random bytes behind a List of Lists: every owner's text fits its
  // column, and every name is 1 to 8 of the bytes a DOS name may hold.
  std::mt19937 random(1222);
  for (int round = 0; round < 20; ++round) {
    ImageBuilder junk(0x100000);
    for (uint32_t i = 0x1000; i < 0x100000; i += 4) junk.put_word(census_test::at_linear(i), static_cast<uint16_t>(random()));
    for (uint32_t i = 0x1000; i < 0x100000; i += 0x10 * (1 + static_cast<uint32_t>(random() % 64))) {
      junk.put_byte(census_test::at_linear(i), random() % 2 ? 'M' : 'Z');
    }
    census_test::put_list_of_lists(junk, LIST_OF_LISTS, 0x0100, static_cast<uint16_t>(random()));
    junk.put_byte(census_test::at_linear(0x1000), 'M');
    AddressSpace junk_space(junk.bytes());
    const census_report::Arena junk_arena = census_report::find_arena(junk_space.memory());
    ASSERT_TRUE(junk_arena.found) << round;
    for (int i = 0; i < 200; ++i) {
      const FarPtr handler = make_far_ptr(static_cast<uint16_t>(random()), static_cast<uint16_t>(random()));
      const census_report::Owner owner = census_report::owner_of(junk_space.memory(), junk_arena, handler);
      const std::string text = census_report::owner_text(owner).text;
      ASSERT_LE(text.size(), 17u) << round;
      if (owner.kind != census_report::OwnerKind::PROGRAM && owner.kind != census_report::OwnerKind::DEVICE) continue;
      const std::string name = owner.name;
      ASSERT_FALSE(name.empty()) << round;
      ASSERT_LE(name.size(), 8u) << round;
      for (char byte : name) ASSERT_NE(strchr(NAME_BYTES, byte), nullptr) << round << ": " << name;
    }
  }
}

}  // namespace

namespace {

// The List of Lists is found at every place its NUL device's name may
// stand, at every alignment, across the pieces the search reads.
TEST(Owners, TheListOfListsIsFoundWhereverItLies) {
  // The NUL device's name is at list + 2Ch, so its start moves from 7FDCh to 805Bh one byte at a
  // time. It takes each offset within a paragraph and lies before, across and after 8000h.
  for (uint32_t list = 0x7FB0; list < 0x8030; ++list) {
    ImageBuilder image;
    census_test::put_list_of_lists(image, list, 0x9000, 0xFFFF);
    // Owner 9001h is the paragraph behind this header, so the block is its owner's own and its
    // name is used without any PSP or environment.
    census_test::put_blocks(image, {{0x9000, 'Z', 0x9001, 0x0100, "ALPHA"}});
    AddressSpace space(image.bytes());
    const census_report::Arena arena = census_report::find_arena(space.memory());
    ASSERT_TRUE(arena.found) << std::hex << list;
    // Finding an arena is not enough: the address must be this very list, not a neighbour a few
    // bytes away.
    EXPECT_EQ(arena.list_of_lists, list);
    EXPECT_STREQ(census_report::owner_of(space.memory(), arena, make_far_ptr(0x9001, 0)).name, "ALPHA");
  }
}

}  // namespace
