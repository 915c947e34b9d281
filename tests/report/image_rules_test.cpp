// The rules that read an image's evidence rather than its chain, run as
// processes over built images, each case with its literal listing: a
// physical dump of a PC whose memory manager maps upper memory (refused by
// both programs, or noted), A20 off and on at 1 MiB, a hole over a block of
// the arena, and the vector the dump's own environment names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "census/far_ptr.h"
#include "tests/report/dos_machine.h"
#include "tests/support/elf_core.h"
#include "tests/support/process.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::ImageBuilder;
using census_test::Block;
using census_test::Outcome;

constexpr uint32_t LIST_OF_LISTS = 0x0826;
constexpr size_t WITH_HMA = census_image::MEGABYTE + 0xFFF0;

class ImageRules : public census_test::ScratchFolder {
 protected:
  Outcome report(const std::string& image, const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = options;
    arguments.push_back(image);
    return run_program(CENSUS_REPORT_EXECUTABLE, arguments, {});
  }
  Outcome census(const std::string& image) {
    return run_program(CENSUS_EXECUTABLE, {}, {"KVR_MEMORY_IMAGE=" + image});
  }
  // The report's text from its vector line on, and the heading's notes.
  static std::string from_heading_on(const Outcome& outcome) {
    const size_t newline = outcome.out.find('\n');
    return newline == std::string::npos ? outcome.out : outcome.out.substr(newline + 1);
  }
};

// FreeDOS 1.2 under HIMEMX and JEMM386 (tests/freedos, freedos_jemm386_high)
// as QEMU's pmemsave saves it: DOS's blocks run on from the SC block over
// the video hole into upper memory at CE08h, which JEMM386 maps from
// extended memory, so the physical dump holds only 00h there, the UMB
// blocks and the handler's page among them.
ImageBuilder physical_freedos(FarPtr first_handler, FarPtr link) {
  ImageBuilder image(WITH_HMA);
  census_test::put_list_of_lists(image, LIST_OF_LISTS, 0x016F, 0x9FFF);
  census_test::put_blocks(image, {
                                     {0x016F, 'M', 0x0008, 0x0001, "SC"},
                                     {0x0171, 'M', 0x0172, 0x0100, "KVRDRV"},
                                     {0x0272, 'M', 0x0000, 0x9D8C, ""},
                                     {0x9FFF, 'M', 0x0008, 0x2E08, "SC"},  // on to CE08h, blank
                                 });
  image.put_header(make_far_ptr(0x0172, 0x0100), 100, link);
  image.set_vector(0x66, first_handler);
  return image;
}

TEST_F(ImageRules, APhysicalDumpOfUpperMemoryMappedByPagingIsRefusedOrNoted) {
  const std::string refusal =
      "the dump does not show the upper memory DOS uses (DOS's blocks go on at CE08h, all 00h in the dump), as a "
      "physical dump of a PC whose memory manager maps it by paging does; take it by linear address (QEMU: memsave "
      "0 0x110000 FILE, or dump-guest-memory -p FILE)\n";
  const struct {
    const char* name;
    ImageBuilder image;
    int census_status;
    int report_status;
    std::string listing;  // from the heading's second line on; "" when refused
  } cases[] = {
      {"the handler in upper memory", physical_freedos(make_far_ptr(0xCE12, 0x0110), make_far_ptr(0, 0)), 121, 1,
       ""},
      {"a handler low linking into upper memory",
       physical_freedos(make_far_ptr(0x0172, 0x0100), make_far_ptr(0xCE12, 0x0110)), 121, 1, ""},
      {"the walk stays below A0000h", physical_freedos(make_far_ptr(0x0172, 0x0100), make_far_ptr(0, 0)), 100, 0,
       "note: DOS's blocks go on at CE08h, which the dump shows as all 00h: a physical\n"
       "      dump of a PC whose memory manager maps upper memory by paging (take it by\n"
       "      linear address: QEMU's memsave 0 0x110000 FILE, or dump-guest-memory -p).\n"
       "      The walk stayed below A0000h, so its count stands\n"
       "vector 66h: entry 0000:0198 holds 0172:0100\n"
       "      #  handler    linear  units  total  owner\n"
       "      0  0172:0100  001820    100    100  KVRDRV\n"
       "end: a null link, 0000:0000, ends the chain\n"
       "arena: the dump does not hold the block at CE08h\n"
       "total 100, exit status 100\n"},
  };
  for (const auto& c : cases) {
    const std::string image = write_file("pmemsave.bin", c.image.bytes());
    const Outcome text = report(image);
    EXPECT_EQ(text.status, c.report_status) << c.name << ": " << text.err;
    const Outcome counted = census(image);
    EXPECT_EQ(counted.status, c.census_status) << c.name << ": " << counted.err;
    if (c.report_status == 0) {
      EXPECT_EQ(from_heading_on(text), c.listing) << c.name;
      EXPECT_EQ(text.err, "") << c.name;
      EXPECT_EQ(counted.err, "") << c.name;
    } else {
      EXPECT_EQ(text.out, "") << c.name;
      EXPECT_EQ(text.err, "census-report: memory image " + image + ": " + refusal) << c.name;
      EXPECT_EQ(counted.err, "census: memory image " + image + ": " + refusal) << c.name;
    }
  }
}

// A header at FFFF:0100 (linear 1000F0h): a 1 MiB dump, and one of 10FFF0h
// bytes taken with A20 off (its top 64 KiB a copy of its first, as KVRDUMP
// writes it on such a machine), are read wrapped, at 0000F0h in the vector
// table; one that holds the HMA is read from it.
TEST_F(ImageRules, A20OffReadsWrappedAndSaysWhyHmaOnlyForTheHma) {
  const FarPtr in_the_hma = make_far_ptr(0xFFFF, 0x0100);
  ImageBuilder megabyte;
  megabyte.put_chain(0x66, {in_the_hma}, {5}, make_far_ptr(0, 0));
  ImageBuilder a20_off = megabyte;
  std::vector<uint8_t> off_bytes = a20_off.bytes();
  off_bytes.resize(WITH_HMA);
  std::copy(off_bytes.begin(), off_bytes.begin() + 0xFFF0, off_bytes.begin() + census_image::MEGABYTE);
  ImageBuilder a20_on(WITH_HMA);
  a20_on.put_chain(0x66, {in_the_hma}, {5}, make_far_ptr(0, 0));
  // The listing from the vector line on, with the handler's row.
  const auto listing = [](const std::string& row) {
    return "vector 66h: entry 0000:0198 holds FFFF:0100\n"
           "      #  handler    linear  units  total  owner\n" +
           row +
           "end: a null link, 0000:0000, ends the chain\n"
           "arena: none found\n"
           "total 5, exit status 5\n";
  };
  const std::string wrapped_row = "      0  FFFF:0100  0000F0      5      5  - (wrapped)\n";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string listing;
  } cases[] = {
      {"1 MiB", megabyte.bytes(),
       "note: the walk read at or past 100000h, which the dump does not hold: read as\n"
       "      an 8086 reads it, wrapped to 1 MiB lower (A20 off)\n" +
           listing(wrapped_row)},
      {"10FFF0h bytes, A20 off", off_bytes,
       "note: the walk read at or past 100000h, where the dump's 64 KiB repeat its\n"
       "      first: taken with A20 off, so read as an 8086 reads it, wrapped to 1 MiB\n"
       "      lower\n" +
           listing(wrapped_row)},
      {"10FFF0h bytes, A20 on", a20_on.bytes(),
       "note: the walk read at or past 100000h from the dump: what DOS saw only if A20\n"
       "      was on when the dump was taken\n" +
           listing("      0  FFFF:0100  1000F0      5      5  HMA\n")},
  };
  for (const auto& c : cases) {
    const std::string image = write_file("a20.bin", c.bytes);
    const Outcome text = report(image);
    EXPECT_EQ(text.status, 0) << c.name << ": " << text.err;
    EXPECT_EQ(from_heading_on(text), c.listing) << c.name;
    const Outcome json = report(image, {"--json"});
    const bool wrapped = c.listing.find("(wrapped)") != std::string::npos;
    EXPECT_NE(json.out.find(wrapped ? R"("owner": null, "owner_kind": "outside", "wrapped": true})"
                                    : R"("owner": "HMA", "owner_kind": "hma", "wrapped": false})"),
              std::string::npos)
        << c.name << ": " << json.out;
  }
}

// An ELF core whose segments leave out 12000h-120FFh, the block at 1200h's
// control block among them: the arena ends there as not held, not damaged, and the owners past
// it are unknown, not outside every block.
TEST_F(ImageRules, ABlockTheDumpDoesNotHoldEndsTheArenaAndLeavesItsOwnersUnknown) {
  ImageBuilder machine;
  census_test::put_list_of_lists(machine, LIST_OF_LISTS, 0x016F, 0xFFFF);
  census_test::put_blocks(machine, {
                                       {0x016F, 'M', 0x0008, 0x0001, "SC"},
                                       {0x0171, 'M', 0x0172, 0x108E, "ALPHA"},  // up to 11FFh
                                       {0x1200, 'M', 0x1201, 0x0100, "BETA"},
                                       {0x1301, 'Z', 0x0000, 0x8CFE, ""},
                                   });
  machine.put_chain(0x66, {make_far_ptr(0x0172, 0x0100), make_far_ptr(0x1201, 0x0100)}, {3, 4}, make_far_ptr(0, 0));
  const std::vector<uint8_t>& bytes = machine.bytes();
  census_test::ElfLayout layout;
  const std::vector<uint8_t> core = census_test::ElfWriter(layout).core({
      {0, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 0x12000)},
      {0x12100, std::vector<uint8_t>(bytes.begin() + 0x12100, bytes.begin() + 0xA0000)},
  });
  const std::string image = write_file("hole.elf", core);
  const Outcome text = report(image);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(from_heading_on(text),
            "vector 66h: entry 0000:0198 holds 0172:0100\n"
            "      #  handler    linear  units  total  owner\n"
            "      0  0172:0100  001820      3      3  ALPHA\n"
            "      1  1201:0100  012110      4      7  ?\n"
            "end: a null link, 0000:0000, ends the chain\n"
            "arena: the dump does not hold the block at 1200h\n"
            "total 7, exit status 7\n");
  const Outcome json = report(image, {"--json"});
  EXPECT_NE(json.out.find(R"("arena": {"first": "016F", "damaged": {"block": "1200", "reason": "not_in_dump"}}})"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"("owner": "?", "owner_kind": "unknown", "wrapped": false})"), std::string::npos)
      << json.out;
}

// KVRDUMP ran with KVR DS=67 in its environment: its census counted 67h, and
// a report of 66h says so; a report of 67h, or of a dump whose environment
// names 66h, says nothing.
TEST_F(ImageRules, TheDumpsOwnVectorIsNamedWhenAnotherIsListed) {
  const auto dumped = [](const std::string& environment) {
    ImageBuilder image;
    census_test::put_list_of_lists(image, LIST_OF_LISTS, 0x016F, 0xFFFF);
    census_test::put_blocks(image, {
                                       {0x016F, 'M', 0x0008, 0x0001, "SC"},
                                       {0x0171, 'M', 0x0182, 0x000F, ""},  // KVRDUMP's environment
                                       {0x0181, 'Z', 0x0182, 0x9E7E, "KVRDUMP"},
                                   });
    census_test::put_program(image, 0x0182, 0x0172, environment, "C:\\KVRDUMP.COM");
    image.put_chain(0x66, {make_far_ptr(0x3000, 0x0000)}, {2}, make_far_ptr(0, 0));
    image.put_chain(0x67, {make_far_ptr(0x3000, 0x0100)}, {9}, make_far_ptr(0, 0));
    return image;
  };
  const std::string note =
      "note: the environment of KVRDUMP in the dump sets KVR DS=67, so its census\n"
      "      counted vector 67h, not 66h; list that one with --vector 67\n";
  const struct {
    const char* name;
    std::string environment;
    std::vector<std::string> options;
    std::string heading;  // the lines before the vector line, after the first
  } cases[] = {
      {"67 set, 66 listed", std::string("PATH=C:\\\0KVR DS=67\0", 19), {}, note},
      {"67 set and listed", std::string("PATH=C:\\\0KVR DS=67\0", 19), {"--vector", "67"}, ""},
      {"66 set, 66 listed", std::string("KVR DS=66\0", 10), {}, ""},
      {"none set", std::string("PATH=C:\\\0", 9), {}, ""},
  };
  for (const auto& c : cases) {
    const std::string image = write_file("kvrmem.bin", dumped(c.environment).bytes());
    const Outcome text = report(image, c.options);
    EXPECT_EQ(text.status, 0) << c.name << ": " << text.err;
    const std::string after_first = from_heading_on(text);
    const size_t vector_line = after_first.rfind("vector ", 0) == 0 ? 0 : after_first.find("\nvector ") + 1;
    EXPECT_EQ(after_first.substr(0, vector_line), c.heading) << c.name << ": " << text.out;
  }
  const Outcome json = report(write_file("kvrmem.bin", dumped(cases[0].environment).bytes()), {"--json"});
  EXPECT_NE(json.out.find(R"("dump_vector": {"source": "kvrdump", "vector": 103}, "vector": 102, )"), std::string::npos)
      << json.out;
}

}  // namespace
