// The host census executable, run as a process with its own environment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/elf_core.h"
#include "tests/support/process.h"
#include "tests/support/typical_machine.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using census_image::ImageBuilder;

using census_test::ElfLayout;
using census_test::ElfSegment;
using census_test::ElfWriter;
using census_test::Outcome;

// Fixture for the tests below. Cases write their image files into the scratch folder and pass the
// path in KVR_MEMORY_IMAGE, so the program under test is reached only through its environment,
// arguments and exit status.
class CensusHost : public census_test::ScratchFolder {
 protected:
  std::string write_image(const std::string& name, const std::vector<uint8_t>& bytes) {
    return write_file(name, bytes);
  }
  // The environment comes first here because the cases vary it most, while run_program takes the
  // arguments first. Both are vectors of strings, so swapping them would still compile.
  Outcome run(const std::vector<std::string>& environment, const std::vector<std::string>& arguments = {}) {
    return run_program(CENSUS_EXECUTABLE, arguments, environment);
  }
};

// The chain on 66h, the vector used when no entry selects another, adds up to 44 units and the one
// on 67h to 7. The tests tell from the status which vector was walked.
ImageBuilder typical_image() {
  ImageBuilder image;
  census_test::put_typical_chains_on_66h_and_67h(image);
  return image;
}

// The status carries the total itself: 44 for the default vector, 7 once an exact "KVR DS" entry
// selects 67h, and 0 for 68h, which has no chain. In "0x67junk" the leading number counts and the
// rest is ignored.
TEST_F(CensusHost, ExitStatusIsTheCensusAndNothingIsPrinted) {
  const std::string image = "KVR_MEMORY_IMAGE=" + write_image("typical.img", typical_image().bytes());
  const struct {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{image}, {}, 44},
      {{"PATH=/bin", image, "HOME=/"}, {}, 44},
      {{image}, {"KVR DS=67", "/?", "--help", ""}, 44},  // the command line is ignored
      {{image, "KVR DS=67"}, {}, 7},
      {{"KVR DS=67", "KVR DS=66", image}, {}, 7},  // the first entry wins
      {{"KVR DS", "KVR DS=67", image}, {}, 7},     // an entry without "="
      {{"kvr ds=67", image}, {}, 44},
      {{"KVR DS=0x67junk", image}, {}, 7},
      {{"KVR DS=68", image}, {}, 0},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.environment, c.arguments);
    std::string where;
    for (const std::string& e : c.environment) where += "[" + e + "] ";
    EXPECT_EQ(outcome.status, c.status) << where;
    EXPECT_EQ(outcome.out, "") << where;
    EXPECT_EQ(outcome.err, "") << where;
  }
}

TEST_F(CensusHost, LongerImagesAnswerHighMemoryThemselves) {
  // Vector 2000h has its entry at FFFF:8000, linear FFFF0h + 8000h = 107FF0h. An image of 110000h
  // bytes holds that address itself, so the builder puts the entry there and the walk finds the 9
  // units.
  ImageBuilder image(0x110000);
  image.put_chain(0x2000, {make_far_ptr(0x3000, 0x0000)}, {9}, make_far_ptr(0x0C00, 0x0040));
  const std::string path = write_image("long.img", image.bytes());
  EXPECT_EQ(run({"KVR_MEMORY_IMAGE=" + path, "KVR DS=2000"}).status, 9);

  // In a 1 MiB image the same entry wraps to 107FF0h - 100000h = 7FF0h. The padding must come
  // after the build, so that the entry stays low. A reader that still wrapped addresses would
  // answer 9 instead of 0.
  ImageBuilder wrapped(0x100000);
  wrapped.put_chain(0x2000, {make_far_ptr(0x3000, 0x0000)}, {9}, make_far_ptr(0x0C00, 0x0040));
  std::vector<uint8_t> bytes = wrapped.bytes();
  bytes.resize(0x110000, 0);  // the entry at 0x7FF0 only; 0x107FF0 holds zeros
  EXPECT_EQ(run({"KVR_MEMORY_IMAGE=" + write_image("padded.img", bytes), "KVR DS=2000"}).status, 0);
}

// Copies the half-open range from `first` up to but not including `end`. The bounds are not
// checked, so they must be in order and within `bytes`.
std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t first, size_t end) {
  return std::vector<uint8_t>(bytes.begin() + static_cast<long>(first), bytes.begin() + static_cast<long>(end));
}

// A dump that leaves out memory the walk reads gives no census: the total
// would rest on bytes nobody saw.  The line names the address and the gap.
TEST_F(CensusHost, AWalkIntoMemoryTheDumpLacksIsAHostFailure) {
  const std::vector<uint8_t> bytes = typical_image().bytes();
  // QEMU's dump of a PC with a VGA card: nothing at A0000-BFFFF
  const std::vector<ElfSegment> vga = {{0, slice(bytes, 0, 0xA0000)}, {0xC0000, slice(bytes, 0xC0000, 0x100000)}};
  ImageBuilder into_hole = typical_image();
  // Replaces a header on the 66h chain so that its link leads into the gap. The first missing byte
  // read is 0Eh into the next header: A8010h + 0Eh = A801Eh, the address the message must name.
  // The 67h chain does not pass here and still gives 7.
  into_hole.put_header(make_far_ptr(0x4D3C, 0x0200), 100, make_far_ptr(0xA800, 0x0010));  // linear A8010
  const std::vector<uint8_t> hole_bytes = into_hole.bytes();
  const std::vector<ElfSegment> vga_into_hole = {{0, slice(hole_bytes, 0, 0xA0000)},
                                                 {0xC0000, slice(hole_bytes, 0xC0000, 0x100000)}};
  ElfLayout elf32;
  elf32.elf_class = 32;
  elf32.machine = 3;
  // Gaps matter only when the walk touches them: the same layout gives 44 when the chain goes
  // around the hole. In the case that starts at 400h the lookup itself fails, as the entry of 66h
  // lies at 66h * 4 = 198h.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<std::string> environment;
    int status;
    const char* says;
  } cases[] = {
      {"around the hole", ElfWriter(ElfLayout{}).core(vga), {}, 44, ""},
      {"ELF32, around the hole", ElfWriter(elf32).core(vga), {}, 44, ""},
      {"gzip, around the hole", census_test::gzip(ElfWriter(ElfLayout{}).core(vga)), {}, 44, ""},
      {"a link into the hole", ElfWriter(ElfLayout{}).core(vga_into_hole), {}, 123,
       "the walk read linear 0A801E, which the dump does not hold (it lacks 0A0000-0BFFFF)"},
      {"a vector entry in no segment", ElfWriter(ElfLayout{}).core({{0x400, slice(bytes, 0x400, 0x100000)}}), {}, 123,
       "the walk read linear 000198, which the dump does not hold (it lacks 000000-0003FF)"},
      {"the other vector", ElfWriter(ElfLayout{}).core(vga_into_hole), {"KVR DS=67"}, 7, ""},
  };
  for (const auto& c : cases) {
    const std::string path = write_image("dump.elf", c.file);
    std::vector<std::string> environment = c.environment;
    environment.push_back("KVR_MEMORY_IMAGE=" + path);
    const Outcome outcome = run(environment);
    EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.name;
    // Status 123 also picks the branch, so a new case whose units added up to 123 would be checked
    // as a failure.
    if (c.status != 123) {
      EXPECT_EQ(outcome.err, "") << c.name;
      continue;
    }
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.name << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(path), std::string::npos) << c.name << ": " << outcome.err;
    // The only newline must be the last character. On empty output both sides would be the largest
    // size_t and compare equal, so the searches above are what prove that a message was printed.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << c.name << ": " << outcome.err;
  }
}

// A host failure is never a silent status: one line on standard error that
// names the problem and the file.
TEST_F(CensusHost, HostFailuresAreReported) {
  const std::string short_image = write_image("short.img", std::vector<uint8_t>(0xFFFFF, 0));
  const std::string unreadable = dir_ + "/unreadable.img";
  write_image("unreadable.img", std::vector<uint8_t>(0x100000, 0));
  ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
  std::vector<uint8_t> stream(0x100000, 0);
  // The explicit length 8 keeps the zero bytes, at which the string would otherwise end. The
  // stream is a full 1 MiB, so its size cannot be the reason it is refused.
  std::string("QEVM\0\0\0\3", 8).copy(reinterpret_cast<char*>(stream.data()), 8);
  const std::string migration = write_image("migration", stream);
  std::vector<uint8_t> core = ElfWriter(ElfLayout{}).core({{0, typical_image().bytes()}});
  // One byte less leaves the headers intact but promises more segment data than the file has.
  core.resize(core.size() - 1);
  const std::string damaged = write_image("damaged.elf", core);
  // The length that counts is the inflated one, here one byte under 1 MiB.
  const std::string short_gzip = write_image("short.gz", census_test::gzip(std::vector<uint8_t>(0xFFFFF, 0)));
  const std::string cut_short = write_image("cut.img", std::vector<uint8_t>(0x10C005, 0));
  // a name that would forge a second line and colour the terminal
  const std::string forged = dir_ + "/a\nb\x1B[31m.img";
  // Status 120 means no image was named, 121 a file that could not be opened or used, and 122 a
  // wrong length. Being over 1 MiB is not enough: 10C005h bytes, 1097733, is refused as cut short.
  // The last file is never written, so its name reaches the message, where the newline and the
  // escape character must appear as text.
  const struct {
    std::vector<std::string> environment;
    int status;
    std::string names;
  } cases[] = {
      {{}, 120, "KVR_MEMORY_IMAGE"},
      {{"KVR_MEMORY_IMAGE="}, 120, "KVR_MEMORY_IMAGE"},
      {{"KVR_MEMORY_IMAGE=" + dir_ + "/missing.img"}, 121, dir_ + "/missing.img"},
      {{"KVR_MEMORY_IMAGE=" + dir_}, 121, dir_},
      {{"KVR_MEMORY_IMAGE=" + short_image}, 122, short_image},
      {{"KVR_MEMORY_IMAGE=" + unreadable}, 121, unreadable},
      {{"KVR_MEMORY_IMAGE=" + migration}, 121, "QEMU migration stream"},
      {{"KVR_MEMORY_IMAGE=" + damaged}, 121, "past the end of the file"},
      {{"KVR_MEMORY_IMAGE=" + short_gzip}, 122, "inflated, shorter than 1 MiB"},
      {{"KVR_MEMORY_IMAGE=" + cut_short}, 122, "cut short: 1097733 bytes"},
      {{"KVR_MEMORY_IMAGE=" + forged}, 121, dir_ + "/a\\nb\\x1B[31m.img: No such file"},
  };
  for (const auto& c : cases) {
    // root reads a file whatever its mode, so that case says nothing then
    if (c.environment.size() == 1 && c.environment[0].find(unreadable) != std::string::npos &&
        geteuid() == 0) {
      // Passes over this one case only, so the rest of the table still runs as root.
      continue;
    }
    const Outcome outcome = run(c.environment);
    const std::string where = c.environment.empty() ? "(no environment)" : c.environment[0];
    EXPECT_EQ(outcome.status, c.status) << where;
    EXPECT_NE(outcome.err.find(c.names), std::string::npos) << where << ": " << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << where << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "") << where;
  }
}

}  // namespace
