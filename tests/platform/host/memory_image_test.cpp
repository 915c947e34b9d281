// The image loading: every format of dump one machine can be saved in reads
// as the same memory; holes stay holes; damaged and foreign files are
// refused saying what they are.  Each image is read three ways: from bytes
// in memory, from a regular file and from a pipe (read forward only).
#include "platform/host/memory_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "census/driver_chain.h"
#include "platform/host/image_input.h"
#include "tests/support/elf_core.h"
#include "tests/support/process.h"
#include "tests/support/typical_machine.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using census_test::ElfLayout;
using census_test::ElfSegment;
using census_test::ElfWriter;
using platform::ImageLoad;
using platform::MemoryImage;

// The machine of these tests: 200 units at 1A2B:0100 (linear 1A3B0), 100 at
// 4D3C:0200 (linear 4D5C0), then 0C00:0040; byte i of the rest is a mix of
// i's bits, so that every address reads apart.
std::vector<uint8_t> machine() {
  // Exactly 1 MiB, so saved raw it has nothing at or above 100000h, and reads there wrap to the
  // start of memory.
  std::vector<uint8_t> bytes(0x100000);
  // The product binds before the xors, so address 12345h gets 45h ^ 23h ^ 07h = 61h. The last term
  // gives the same offset a different byte in each 64 KiB bank, so a bank loaded in the wrong
  // place shows up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i ^ (i >> 8) ^ (i >> 16) * 7);
  census_image::ImageBuilder typical;
  const std::vector<uint8_t> chain = census_test::put_typical_chain(typical).bytes();
  // the vector table, the two headers and the header that ends the chain
  for (size_t first : {0x0u, 0x1A3B0u, 0x4D5C0u, 0xC040u}) {
    // The vector table is 256 far pointers of 4 bytes, 400h in all; 24 bytes are taken at each
    // header. The copy comes after the pattern is laid down and overwrites it, otherwise the chain
    // walk would follow pattern bytes.
    const size_t length = first == 0 ? 0x400 : 24;
    std::copy(chain.begin() + static_cast<long>(first), chain.begin() + static_cast<long>(first + length),
              bytes.begin() + static_cast<long>(first));
  }
  return bytes;
}

// Copies the half-open range [first, end), so slices that share a boundary join without overlap.
// The caller keeps first <= end <= bytes.size(); nothing is checked here.
std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t first, size_t end) {
  return std::vector<uint8_t>(bytes.begin() + static_cast<long>(first), bytes.begin() + static_cast<long>(end));
}

// The ways an image reaches the loader: BYTES through a BufferInput with no path, FILE by the path
// of a regular file whose size can be known beforehand, PIPE by a /dev/fd path that can be read
// forward only. Some expected messages differ between the last and the other two.
enum class Source { BYTES, FILE, PIPE };
const Source SOURCES[] = {Source::BYTES, Source::FILE, Source::PIPE};
const char* source_name(Source source) {
  return source == Source::BYTES ? "bytes" : source == Source::FILE ? "file" : "pipe";
}

// Holds the one MemoryImage that the tests load into again and again, and turns a byte vector into
// any of the three sources. Contents have to be checked before the next load() replaces them.
class MemoryImageTest : public census_test::ScratchFolder {
 protected:
  // The loader may close a pipe while the writer thread still has bytes to send. By default
  // SIGPIPE would then kill the whole test process; ignored, it leaves write() to fail with -1,
  // which ends the writer's loops.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

  // Loads `bytes` from `source`; on a pipe, `then_endless` keeps the writer
  // writing zeros after them until the reader closes its end.
  ImageLoad load(const std::vector<uint8_t>& bytes, Source source, bool then_endless = false) {
    if (source == Source::BYTES) {
      platform::BufferInput input(bytes.data(), bytes.size());
      return platform::read_memory_image(input, image_);
    }
    if (source == Source::FILE) return platform::load_memory_image(write_file("image", bytes).c_str(), image_);
    // A pipe holds far less than an image, so writing it all before loading would block for good.
    // The writer therefore runs in a thread of its own while this one reads.
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    std::thread writer([&bytes, ends, then_endless] {
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t wrote = write(ends[1], bytes.data() + done, bytes.size() - done);
        // A failed write means that the reader has closed its end, which is normal when the loader
        // needs no more. The outcome of the load is judged by the caller, so the writer just
        // stops.
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
      }
      static const uint8_t zeros[4096] = {};
      // This loop has no end of its own: it stops when write() fails because no reader is left. A
      // loader that read on to the end of the stream would hang the test here instead of failing
      // it.
      while (then_endless && write(ends[1], zeros, sizeof zeros) > 0) {
      }
      // Closing the write end is what gives the reader its end of file. Without it a load of a
      // finite image would go on waiting for more.
      close(ends[1]);
    });
    // Naming the pipe by its descriptor takes the load through the same path-based entry as a
    // regular file, yet with a source that has no size and cannot seek.
    const std::string path = "/dev/fd/" + std::to_string(ends[0]);
    const ImageLoad load = platform::load_memory_image(path.c_str(), image_);
    // Has to come before the join. If the loader stopped early, the writer may be blocked in
    // write() or still sending zeros, and it gets its error only once the read end is closed;
    // joining first would deadlock.
    close(ends[0]);
    writer.join();
    return load;
  }

  // Reads one byte by linear address through a far pointer. Below 1 MiB the segment is linear / 16
  // and the offset the low four bits; above, only segment FFFFh reaches: 10FFEFh - FFFF0h = FFFFh,
  // so FFFF:FFFF. That is the highest address it can take, since a larger offset would be cut to
  // 16 bits.
  uint8_t byte_at(uint32_t linear) const {
    const census::FarPtr at = linear < 0x100000 ? make_far_ptr(static_cast<uint16_t>(linear >> 4), linear & 15)
                                                : make_far_ptr(0xFFFF, static_cast<uint16_t>(linear - 0xFFFF0));
    return image_.memory().read_byte(at);
  }

  // Shared by all loads of a test. A new load replaces the contents, the recorded CPU state and
  // the record of holes read.
  MemoryImage image_;
};

// The memory below 1 MiB equals the machine's, and the top 64 KiB wraps.
void expect_machine(const platform::RealModeMemory& memory, const std::vector<uint8_t>& bytes,
                    const std::string& where) {
  // Stops at the first byte that differs, so an image loaded at the wrong place gives one message
  // and not up to a million.
  for (uint32_t linear = 0; linear < 0x100000; ++linear) {
    const census::FarPtr at = make_far_ptr(static_cast<uint16_t>(linear >> 4), linear & 15);
    if (memory.read_byte(at) != bytes[linear]) {
      ADD_FAILURE() << where << ": linear " << std::hex << linear;
      return;
    }
  }
  // FFFF:FFFF is linear 10FFEFh. In a dump with nothing above 1 MiB it wraps to 0FFEFh, so this
  // helper suits only images that wrap.
  EXPECT_EQ(memory.read_byte(make_far_ptr(0xFFFF, 0xFFFF)), bytes[0xFFEF]) << where;
  EXPECT_TRUE(memory.holds(make_far_ptr(0, 0), 0xFFFF)) << where;
  // Holes read as 0, so a missing byte where the machine holds 0 would pass the comparison above.
  // The record of holes read catches that case, which is why this check follows the reads.
  EXPECT_FALSE(memory.hole_read()) << where;
  // 200 units from the first header and 100 from the second. The walk follows the vector and the
  // links through the loaded memory, so it also shows that the chain's parts landed where they
  // belong.
  EXPECT_EQ(census::walk_driver_chain(0x66, memory), 300) << where;
}

// Wraps one machine's memory in each accepted format, loads it from the three sources and compares
// all of it. The format name is checked too, since a core misread as raw memory would load without
// an error.
TEST_F(MemoryImageTest, EveryFormatOfOneMachineReadsAsItsMemory) {
  const std::vector<uint8_t> bytes = machine();
  ElfLayout elf64, elf32, reversed, xnum, vbox, qemu;
  qemu.machine = 3;  // QEMU's ELF64 of an i386 machine
  elf32.elf_class = 32;
  elf32.machine = 3;
  // With the segment data in another order than the table, a reader that goes forward has to sort
  // by file offset and not by header number.
  reversed.data_reversed = true;
  // ELF keeps the number of program headers in section header 0 when it does not fit the 16-bit
  // field of the file header. A reader that believed the field itself would look for the wrong
  // number of headers.
  xnum.count_in_section = true;
  vbox.machine = 62;
  const std::vector<ElfSegment> whole = {{0, bytes}};
  // out of order, in the table and in the file; one beyond real-mode memory
  const std::vector<ElfSegment> pieces = {{0xC0000, slice(bytes, 0xC0000, 0x100000)},
                                          {0xFD000000, std::vector<uint8_t>(0x1000, 0xAA)},
                                          {0, slice(bytes, 0, 0x4D000)},
                                          {0x4D000, slice(bytes, 0x4D000, 0xC0000)}};
  // VirtualBox's dumpvmcore layout as its manual gives it: ELF64, a note,
  // one PT_LOAD per range of guest RAM with p_vaddr = p_paddr (not tried on
  // VirtualBox, which Debian does not carry)
  std::vector<ElfSegment> vbox_ranges = {{0, slice(bytes, 0, 0xA0000)}, {0xA0000, slice(bytes, 0xA0000, 0x100000)}};
  // Equal virtual and physical addresses mean that placing the ranges by either gives the same
  // memory.
  for (ElfSegment& s : vbox_ranges) s.vaddr = s.paddr;
  // file bytes up to 4E000, then p_memsz > p_filesz: zeros the file leaves out
  std::vector<uint8_t> short_tail = bytes;
  // 4E000h lies beyond the chain's last bytes (4D5C0h + 24 = 4D5D8h), so the walk still totals 300
  // while the rest of the memory is known to be zero.
  std::fill(short_tail.begin() + 0x4E000, short_tail.end(), 0);
  const std::vector<ElfSegment> memsz_beyond = {{0, slice(bytes, 0, 0x4E000), 0x100000}};

  // `memory` is a reference to avoid copying 1 MiB per case; it is bound to `bytes` or
  // `short_tail`, which outlive the table.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char* format;
    const std::vector<uint8_t>& memory;
  } cases[] = {
      {"raw", bytes, "raw", bytes},
      {"ELF64", ElfWriter(elf64).core(whole), "ELF64 core", bytes},
      {"ELF32", ElfWriter(elf32).core(whole), "ELF32 core", bytes},
      {"ELF64 of an i386", ElfWriter(qemu).core(whole), "ELF64 core", bytes},
      {"segments out of order", ElfWriter(reversed).core(pieces), "ELF64 core", bytes},
      {"program header count in section 0", ElfWriter(xnum).core(pieces), "ELF64 core", bytes},
      {"p_memsz beyond p_filesz", ElfWriter(elf64).core(memsz_beyond), "ELF64 core", short_tail},
      {"VirtualBox layout", ElfWriter(vbox).core(vbox_ranges), "ELF64 core", bytes},
      {"gzip, raw", census_test::gzip(bytes), "gzip, raw", bytes},
      {"gzip, ELF32", census_test::gzip(ElfWriter(elf32).core(whole)), "gzip, ELF32 core", bytes},
      {"gzip, out of order", census_test::gzip(ElfWriter(reversed).core(pieces)), "gzip, ELF64 core", bytes},
  };
  for (const auto& c : cases) {
    for (const Source source : SOURCES) {
      const std::string where = std::string(c.name) + " from " + source_name(source);
      const ImageLoad result = load(c.file, source);
      // An assertion and not an expectation: after a failed load the image holds nothing worth
      // comparing, and the checks below would bury the real message.
      ASSERT_EQ(result.outcome, ImageLoad::LOADED) << where << ": " << result.problem;
      EXPECT_STREQ(result.format, c.format) << where;
      expect_machine(image_.memory(), c.memory, where);
    }
  }
}

// Pipes whose writer goes on with zeros after the image, so a load can return only by stopping on
// its own.
TEST_F(MemoryImageTest, AStreamIsReadOnlyAsFarAsTheMemoryNeeds) {
  const std::vector<uint8_t> bytes = machine();
  const std::vector<uint8_t> core = ElfWriter(ElfLayout{}).core({{0, bytes}});
  // In the compressed case the endless zeros come after the end of the gzip stream, so the loader
  // has to stop there as well.
  const std::vector<uint8_t> files[] = {core, census_test::gzip(core)};
  for (const auto& file : files) {
    const ImageLoad result = load(file, Source::PIPE, true);  // the writer never stops
    ASSERT_EQ(result.outcome, ImageLoad::LOADED) << result.format << ": " << result.problem;
    expect_machine(image_.memory(), bytes, result.format);
  }
  // raw memory goes on to FFFF:FFFF, here zeros, and then no further
  const ImageLoad raw = load(bytes, Source::PIPE, true);
  ASSERT_EQ(raw.outcome, ImageLoad::LOADED) << raw.problem;
  // expect_machine() does not fit here, because it wants the top to wrap. The stream supplied
  // zeros above 1 MiB, so 10FFEFh reads 0; wrapped to 0FFEFh it would read EFh ^ FFh = 10h.
  EXPECT_EQ(census::walk_driver_chain(0x66, image_.memory()), 300);
  EXPECT_EQ(byte_at(0x10FFEF), 0);
}

TEST_F(MemoryImageTest, WhatADumpLacksIsAHoleNotAGuess) {
  const std::vector<uint8_t> bytes = machine();
  // 5Ah marks bytes that come from above 1 MiB, to tell them from the low memory they would repeat
  // if the address wrapped.
  std::vector<uint8_t> above(0x100000, 0x5A);  // 1 MiB .. 2 MiB
  const ElfLayout elf;
  // as QEMU saves a PC with a VGA card: nothing at A0000-BFFFF
  const std::vector<uint8_t> vga = ElfWriter(elf).core(
      {{0, slice(bytes, 0, 0xA0000)}, {0xC0000, slice(bytes, 0xC0000, 0x100000)}, {0x100000, above}});
  for (const Source source : SOURCES) {
    const std::string where = source_name(source);
    ASSERT_EQ(load(vga, source).outcome, ImageLoad::LOADED) << where;
    const platform::RealModeMemory memory = image_.memory();
    // 9FFF:0000 is linear 9FFF0h, so 16 bytes end at 9FFFFh, the last one held, and the 17th would
    // be A0000h, the first of the gap.
    EXPECT_TRUE(memory.holds(make_far_ptr(0x9FFF, 0x0000), 16)) << where;
    EXPECT_FALSE(memory.holds(make_far_ptr(0x9FFF, 0x0000), 17)) << where;
    EXPECT_FALSE(memory.holds(make_far_ptr(0xBFFF, 0x000F), 1)) << where;
    EXPECT_TRUE(memory.holds(make_far_ptr(0xC000, 0x0000), 0xFFFF)) << where;
    EXPECT_TRUE(memory.holds(make_far_ptr(0xFFFF, 0x0010), 16)) << where;  // 1 MiB: from the dump, not wrapped
    EXPECT_EQ(memory.read_byte(make_far_ptr(0xFFFF, 0x0010)), 0x5A) << where;
    // Ten bytes from 9FFF8h run to A0001h, across the edge of the gap. A range that is partly
    // missing yields no pointer at all, not a shorter one.
    EXPECT_EQ(memory.contiguous(make_far_ptr(0x9FFF, 0x0008), 10), nullptr) << where;
    EXPECT_NE(memory.contiguous(make_far_ptr(0x9FFF, 0x0000), 16), nullptr) << where;
    // Asking with holds() or contiguous() is not reading, so nothing may have been noted yet. On
    // the second and third source this also shows that loading cleared the holes noted in the
    // round before.
    EXPECT_FALSE(memory.hole_read()) << where;

    EXPECT_EQ(memory.read_word(make_far_ptr(0xA000, 0x0010)), 0) << where;  // read as 0, and noted
    // Lower than the word read just before it, on purpose: first_hole() gives the hole read first
    // in time, A0010h, and not the lowest address.
    EXPECT_EQ(memory.read_byte(make_far_ptr(0xA000, 0x0000)), 0) << where;
    EXPECT_TRUE(memory.hole_read()) << where;
    EXPECT_TRUE(image_.memory().hole_read()) << where;  // one record for every view
    EXPECT_EQ(memory.first_hole(), 0xA0010u) << where;
    // From one missing address the range grows to the whole gap, here all 128 KiB from A0000h to
    // BFFFFh, although only three bytes of it were read.
    const platform::LinearRange lacking = memory.lacking_range(memory.first_hole());
    EXPECT_EQ(lacking.first, 0xA0000u) << where;
    EXPECT_EQ(lacking.last, 0xBFFFFu) << where;
  }
  // a new load forgets the holes read before
  ASSERT_EQ(load(bytes, Source::BYTES).outcome, ImageLoad::LOADED);
  EXPECT_FALSE(image_.memory().hole_read());
  EXPECT_TRUE(image_.memory().holds(make_far_ptr(0xA000, 0), 0xFFFF));
}

// A dump without any byte at or above 1 MiB wraps there as a raw one does;
// one that holds some of them answers the rest as holes.
TEST_F(MemoryImageTest, HighMemoryWrapsOnlyInADumpWithoutAny) {
  // Each case is judged at FFFF:FFFF, linear 10FFEFh. With 32 KiB above 1 MiB the dump ends at
  // 107FFFh, so that byte is a hole and reads 0; with 64 KiB it ends at 10FFFFh and the byte is
  // the dump's own 77h.
  const std::vector<uint8_t> bytes = machine();
  const ElfLayout elf;
  const struct {
    const char* name;
    std::vector<ElfSegment> segments;
    bool top_held;  // FFFF:FFFF, linear 10FFEF
    uint8_t top;
  } cases[] = {
      {"low 1 MiB only", {{0, bytes}}, true, bytes[0xFFEF]},
      {"low 640 KiB only", {{0, slice(bytes, 0, 0xA0000)}}, true, bytes[0xFFEF]},
      {"and 32 KiB above 1 MiB", {{0, bytes}, {0x100000, std::vector<uint8_t>(0x8000, 0x77)}}, false, 0},
      {"and all above 1 MiB", {{0, bytes}, {0x100000, std::vector<uint8_t>(0x10000, 0x77)}}, true, 0x77},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(load(ElfWriter(elf).core(c.segments), Source::BYTES).outcome, ImageLoad::LOADED) << c.name;
    const platform::RealModeMemory memory = image_.memory();
    // holds() is asked first because it leaves no record. The read in the next check is what sets
    // hole_read(), so the last check depends on this order.
    EXPECT_EQ(memory.holds(make_far_ptr(0xFFFF, 0xFFFF), 1), c.top_held) << c.name;
    EXPECT_EQ(memory.read_byte(make_far_ptr(0xFFFF, 0xFFFF)), c.top) << c.name;
    EXPECT_EQ(memory.hole_read(), !c.top_held) << c.name;
  }
}

// Not loaded, for the reason given, in one line that says `says`.
void expect_problem(const ImageLoad& result, ImageLoad::Outcome outcome, const char* says, const std::string& where) {
  EXPECT_EQ(result.outcome, outcome) << where;
  // The wrong outcome is already reported above. A loaded result may carry no problem text, and a
  // std::string must not be built from a null pointer.
  if (result.outcome == ImageLoad::LOADED) return;
  const std::string problem = result.problem;
  EXPECT_NE(problem.find(says), std::string::npos) << where << ": " << problem;
  EXPECT_EQ(problem.find('\n'), std::string::npos) << where << ": " << problem;
}

// Takes the vector by value, so the original core stays whole and calls can be nested to change
// several fields. `size` is the width of the field in bytes, and the value is stored
// little-endian.
std::vector<uint8_t> damaged(std::vector<uint8_t> bytes, size_t at, size_t size, uint64_t value) {
  census_test::put_little_endian(bytes, at, size, value);
  return bytes;
}

// Starts from one good core and spoils a single thing per case, so that the message can be tied to
// that fault. All of these are UNREADABLE, unlike the sound but unsupported files further down,
// which are REFUSED.
TEST_F(MemoryImageTest, ADamagedFileIsRefusedSayingWhatIsWrong) {
  const std::vector<uint8_t> bytes = machine();
  ElfLayout layout, no_note;
  no_note.note = false;
  ElfWriter elf(layout);
  const std::vector<uint8_t> core =
      elf.core({{0, slice(bytes, 0, 0xA0000)}, {0xC0000, slice(bytes, 0xC0000, 0x100000)}});
  const size_t load1 = 1, load2 = 2;  // program header 0 is the note
  std::vector<uint8_t> cut_gzip = census_test::gzip(core);
  cut_gzip.resize(cut_gzip.size() / 2);
  std::vector<uint8_t> spoilt_gzip = census_test::gzip(core);
  // These bytes lie beyond the fixed 10-byte gzip header, so the file is still recognised as gzip
  // and the fault shows only while it is unpacked.
  for (size_t i = 100; i < 200; ++i) spoilt_gzip[i] ^= 0x55;
  // Keeps 50000h = 327680 bytes, while segment 1 alone claims A0000h = 655360. A file's size gives
  // that away at once; a stream just ends inside the segment.
  const std::vector<uint8_t> cut_core = slice(core, 0, 0x50000);
  const std::vector<uint8_t> only_high = ElfWriter(layout).core({{0x200000, std::vector<uint8_t>(16)}});

  // A regular file's size tells what a stream shows only on reading.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char* says;
    const char* stream_says;
  } cases[] = {
      {"a segment past the end of the file",
       damaged(damaged(core, elf.filesz_field(load2), 8, 0x50000), elf.memsz_field(load2), 8, 0x50000),
       "header 2's 327680 bytes at byte", "the file ends inside ELF segment 2"},
      {"a core cut short", cut_core, "header 1's 655360 bytes at byte", "the file ends inside ELF segment 1"},
      {"a header table past the end", damaged(core, elf.phnum_field(), 2, 60000), "do not fit in the file", ""},
      {"p_filesz beyond p_memsz", damaged(core, elf.memsz_field(load1), 8, 0x1000), "more than p_memsz", nullptr},
      {"a header cut short", slice(core, 0, 40), "cut short (40 of 64 bytes)", nullptr},
      {"a class of its own", damaged(core, 4, 1, 3), "class 3", nullptr},
      {"a byte order of its own", damaged(core, 5, 1, 7), "byte order 7", nullptr},
      {"program headers too small", damaged(core, elf.phentsize_field(), 2, 40), "fewer than 56", nullptr},
      {"two segments on one address", damaged(core, elf.paddr_field(load2), 8, 0x9F000),
       "segments 1 and 2 both hold linear 09F000", nullptr},
      {"no program headers", damaged(core, elf.phnum_field(), 2, 0), "without program headers", nullptr},
      {"no PT_LOAD", ElfWriter(no_note).core({{0, bytes, 0, 4}}), "without PT_LOAD", nullptr},
      {"nothing below 10FFF0h", only_high, "without memory below 10FFF0h", nullptr},
      {"a gzip stream cut short", cut_gzip, "the gzip stream ends early", nullptr},
      {"a spoilt gzip stream", spoilt_gzip, "the gzip stream is damaged", nullptr},
  };
  for (const auto& c : cases) {
    for (const Source source : SOURCES) {
      const std::string where = std::string(c.name) + " from " + source_name(source);
      // A null `stream_says` means that a pipe gives the same words as the other sources. Bytes in
      // memory have a known size, so they are expected to answer as a file does.
      const char* says = source == Source::PIPE && c.stream_says != nullptr ? c.stream_says : c.says;
      expect_problem(load(c.file, source), ImageLoad::UNREADABLE, says, where);
    }
  }
}

// With the header table behind the data, a forward reader has passed the memory before it learns
// where the bytes belong.
TEST_F(MemoryImageTest, AStreamWhosePartsComeOutOfOrderIsRefusedNotGuessed) {
  const std::vector<uint8_t> bytes = machine();
  ElfLayout last;
  last.table_last = true;
  const std::vector<uint8_t> core = ElfWriter(last).core({{0, bytes}});
  // The file comes first to prove that the core itself is good, so the refusal that follows can
  // only be due to the order in which a pipe delivers it.
  ASSERT_EQ(load(core, Source::FILE).outcome, ImageLoad::LOADED);
  expect_machine(image_.memory(), bytes, "from a file");
  const ImageLoad streamed = load(core, Source::PIPE);
  EXPECT_EQ(streamed.outcome, ImageLoad::UNREADABLE);
  EXPECT_NE(std::string(streamed.problem).find("to a file and read that"), std::string::npos) << streamed.problem;
}

TEST_F(MemoryImageTest, KnownFormatsThatAreNotDumpsReadHereAreRefusedByName) {
  const std::vector<uint8_t> bytes = machine();
  // Puts a signature over the first bytes of an otherwise ordinary memory, so the signature alone
  // decides the format. Signatures containing NULs are passed with an explicit length, as a plain
  // literal would end at the first one. The xz literal is split since \x would otherwise take in
  // the 7 as another hex digit.
  auto starting = [&bytes](const std::string& magic) {
    std::vector<uint8_t> file = bytes;
    std::copy(magic.begin(), magic.end(), file.begin());
    return file;
  };
  ElfLayout big, arm, executable;
  // Byte order 2 is ELF's big-endian mark, machine 40 is ARM and type 2 an executable. The headers
  // are otherwise the writer's usual ones, so each file differs from an accepted core in one
  // respect.
  big.byte_order = 2;
  arm.machine = 40;
  executable.type = 2;
  // The program's core has two segments that both give physical address 0 but differ in virtual
  // address, as cores of processes do. It has to be named as such and not reported as two segments
  // on one address.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char* format;
    const char* says;
  } cases[] = {
      {"QEMU migration stream", starting(std::string("QEVM\0\0\0\3", 8)), "QEMU migration stream", "memsave 0 0x110000 FILE"},
      {"kdump", starting("KDUMP   "), "kdump", "dump-guest-memory without -z"},
      {"flattened kdump", starting(std::string("makedumpfile\0\0\0\0\0\0\0\0\0\0\0\1", 24)),
       "makedumpfile flattened kdump", "memsave 0 0x110000 FILE"},
      {"big-endian ELF", ElfWriter(big).core({{0, bytes}}), "ELF64 core", "big-endian"},
      {"ELF of an ARM machine", ElfWriter(arm).core({{0, bytes}}), "ELF64 core", "e_machine 40"},
      {"ELF executable", ElfWriter(executable).core({{0, bytes}}), "ELF64 core", "not a core dump"},
      {"a program's core", ElfWriter(ElfLayout{}).core({{0, slice(bytes, 0, 0x1000), 0, 1, 0x400000},
                                                        {0, slice(bytes, 0x1000, 0x3000), 0, 1, 0x7FFF0000}}),
       "ELF64 core", "the ELF core of a program"},
      {"xz",
       starting(std::string("\xFD"
                            "7zXZ\0",
                            6)),
       "xz", "unxz"},
      {"zstd", starting("\x28\xB5\x2F\xFD"), "zstd", "unzstd"},
      {"gzip in gzip", census_test::gzip(census_test::gzip(bytes)), "gzip, gzip", "gunzip"},
      {"gzip, QEMU migration stream", census_test::gzip(starting(std::string("QEVM\0\0\0\3", 8))),
       "gzip, QEMU migration stream", "memsave 0 0x110000 FILE"},
  };
  for (const auto& c : cases) {
    for (const Source source : SOURCES) {
      const std::string where = std::string(c.name) + " from " + source_name(source);
      const ImageLoad result = load(c.file, source);
      expect_problem(result, ImageLoad::REFUSED, c.says, where);
      // A refused file still reports its format, and a compressed one names both layers, so the
      // user learns what was found inside the gzip.
      EXPECT_STREQ(result.format, c.format) << where;
    }
  }
}

// Anything that is not one of the formats above is memory as it stands.
TEST_F(MemoryImageTest, EverythingElseIsRawMemory) {
  // Starts that share their first bytes with a known signature but miss the rest of it. Memory may
  // begin with any bytes, so a reader that matched too little would refuse good dumps.
  const struct {
    const char* name;
    std::vector<uint8_t> start;
    ImageLoad::Outcome outcome;
    size_t size;
  } cases[] = {
      {"zeros", {0, 0, 0, 0}, ImageLoad::LOADED, 0x100000},
      {"nearly ELF", {0x7F, 'E', 'L', 'G'}, ImageLoad::LOADED, 0x100000},
      {"nearly gzip (method 7)", {0x1F, 0x8B, 7, 0}, ImageLoad::LOADED, 0x10FFF0},
      {"nearly QEVM", {'Q', 'E', 'V', 'M', 0, 0, 0, 2}, ImageLoad::LOADED, 0x200000},
      {"nearly lzma (a dictionary of 12 KiB)", {0x5D, 0, 0x30, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       ImageLoad::LOADED, 0x100000},
      {"nearly bzip2 (no block after BZh9)", {'B', 'Z', 'h', '9', 0, 0, 0, 0, 0, 0}, ImageLoad::LOADED, 0x100000},
      {"nearly zip", {'P', 'K', 1, 2}, ImageLoad::LOADED, 0x100000},
      {"one byte short", {0x12, 0x34}, ImageLoad::TOO_SHORT, 0xFFFFF},
      {"empty", {}, ImageLoad::TOO_SHORT, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file(c.size);
    // The shift term changes the pattern every 4 KiB, so memory loaded a page off does not compare
    // equal.
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13 + (i >> 12));
    std::copy(c.start.begin(), c.start.end(), file.begin());
    for (const Source source : SOURCES) {
      const std::string where = std::string(c.name) + " from " + source_name(source);
      const ImageLoad result = load(file, source);
      EXPECT_EQ(result.outcome, c.outcome) << where << ": " << (result.problem ? result.problem : "");
      // Checked for the short files too: they are taken as raw memory first and only then found
      // too short.
      EXPECT_STREQ(result.format, "raw") << where;
      if (c.outcome != ImageLoad::LOADED) continue;
      // The first three addresses fall in or near the altered start, which has to be kept as
      // memory and not eaten as a header; FFFFFh is the last byte of the first 1 MiB.
      for (uint32_t linear : {0u, 3u, 7u, 0xFFFFFu}) EXPECT_EQ(byte_at(linear), file[linear]) << where;
      const uint32_t top = 0x10FFEF;
      // A file that reaches 10FFEFh answers with its own byte; a 1 MiB file wraps, 10FFEFh -
      // 100000h = FFEFh. At 10FFF0h bytes the address is just the last one in the file.
      EXPECT_EQ(byte_at(top), file[top < file.size() ? top : top - 0x100000]) << where;
    }
  }
}

}  // namespace

namespace {

using census_test::CR0_PE;
using census_test::CR0_PG;
using census_test::EFLAGS_VM;

// A PC under a memory manager: its V86 task sees a header of 33 units at
// D000:0000 (linear D0000h), from the page at physical 200000h; physical
// D0000h holds a header of 123 units that DOS programs do not see.
struct PagedMachine {
  // The two memories differ in the header at D000:0000, 33 units against 123, so the total of a
  // chain walk tells which of them the loader presented.
  std::vector<uint8_t> linear = census_image::ImageBuilder()
                                    .put_chain(0x66, {make_far_ptr(0xD000, 0)}, {33}, make_far_ptr(0x0C00, 0x0040))
                                    .bytes();
  std::vector<uint8_t> physical = census_image::ImageBuilder()
                                      .put_chain(0x66, {make_far_ptr(0xD000, 0)}, {123}, make_far_ptr(0x0C00, 0x0040))
                                      .bytes();
  // The 4 KiB page that the page tables show at D0000h. Both kinds of core store it at physical
  // 200000h, beyond real-mode memory, so it is found only through its virtual address.
  std::vector<uint8_t> page() const { return slice(linear, 0xD0000, 0xD1000); }

  // dump-guest-memory: every p_vaddr its p_paddr (QEMU 7.2), or 0 (QEMU
  // before it)
  std::vector<uint8_t> physical_core(const ElfLayout& layout, bool vaddr_zero = false) const {
    std::vector<ElfSegment> segments = {{0, slice(physical, 0, 0xA0000)},
                                        {0xC0000, slice(physical, 0xC0000, 0x100000)},
                                        {0x200000, page()}};
    // Neither form says where the page at 200000h was mapped, so such a core cannot give the V86
    // view, whichever way p_vaddr was filled.
    for (ElfSegment& s : segments) s.vaddr = vaddr_zero ? 0 : s.paddr;
    return ElfWriter(layout).core(segments);
  }
  // dump-guest-memory -p: by the page tables, in physical order, the VGA
  // window mapped but not read
  std::vector<uint8_t> linear_core(const ElfLayout& layout) const {
    // The ranges are in order of physical address, which puts the page for D0000h last. Placed by
    // p_paddr, D0000h to D0FFFh would be missing; placed by p_vaddr, the page closes that gap.
    ElfSegment low{0, slice(linear, 0, 0xA0000)}, vga{0xA0000, {}, 0x20000}, rom{0xC0000, slice(linear, 0xC0000, 0xD0000)},
        high{0xD1000, slice(linear, 0xD1000, 0x100000)}, moved{0x200000, page()};
    // The window has a size in memory, 20000h, but no bytes in the file. The tests want a hole
    // there, unlike the plain p_memsz beyond p_filesz case above, where the rest reads as zeros.
    vga.no_file_bytes = true;
    low.vaddr = 0, vga.vaddr = 0xA0000, rom.vaddr = 0xC0000, high.vaddr = 0xD1000, moved.vaddr = 0xD0000;
    return ElfWriter(layout).core({low, vga, rom, high, moved});
  }
};

// Builds the layout of an i386 core with a QEMU note carrying the given CR0 and flags. The loader
// decides by these whether physical memory is what DOS programs saw.
ElfLayout with_cpu(uint64_t cr0, uint64_t rflags, uint32_t version = 1) {
  ElfLayout layout;
  layout.machine = 3;
  layout.qemu_note = true;
  layout.cr0 = cr0;
  layout.rflags = rflags;
  layout.qemu_version = version;
  return layout;
}

TEST_F(MemoryImageTest, APagingPCIsReadAsItsDOSProgramsSawItOrRefused) {
  const PagedMachine pc;
  // CR0 80000011h has both paging (bit 31) and protection (bit 0) set, and flags 20202h have the
  // V86 bit, bit 17. 10h and 202h have none of these, which is real mode.
  const ElfLayout v86 = with_cpu(0x80000011, 0x20202), real = with_cpu(0x10, 0x202),
                  protected_paging = with_cpu(CR0_PG | CR0_PE, 0x2), v86_flat = with_cpu(CR0_PE, EFLAGS_VM),
                  unknown_version = with_cpu(0x80000011, 0x20202, 2);
  // Paging alone leads to a refusal, and only for cores by physical address: V86 without paging
  // loads. A note of another version is not relied on, so that core loads as if it had no note,
  // though its CR0 shows paging.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    ImageLoad::Outcome outcome;
    int total;  // or the refusal's words
    platform::CpuState::Mode mode;
    bool paging;
  } cases[] = {
      {"-p, V86 with paging", pc.linear_core(v86), ImageLoad::LOADED, 33, platform::CpuState::V86, true},
      {"-p, protected with paging", pc.linear_core(protected_paging), ImageLoad::LOADED, 33,
       platform::CpuState::PROTECTED, true},
      {"gzip, -p, V86 with paging", census_test::gzip(pc.linear_core(v86)), ImageLoad::LOADED, 33,
       platform::CpuState::V86, true},
      {"physical, V86 with paging", pc.physical_core(v86), ImageLoad::REFUSED, 0, platform::CpuState::NOT_RECORDED,
       false},
      {"physical with every p_vaddr 0, V86 with paging", pc.physical_core(v86, true), ImageLoad::REFUSED, 0,
       platform::CpuState::NOT_RECORDED, false},
      {"physical, real mode", pc.physical_core(real), ImageLoad::LOADED, 123, platform::CpuState::REAL, false},
      {"physical, V86 without paging", pc.physical_core(v86_flat), ImageLoad::LOADED, 123, platform::CpuState::V86,
       false},
      {"physical, no QEMU note", pc.physical_core(ElfLayout{}), ImageLoad::LOADED, 123,
       platform::CpuState::NOT_RECORDED, false},
      {"physical, a note of another version", pc.physical_core(unknown_version), ImageLoad::LOADED, 123,
       platform::CpuState::NOT_RECORDED, false},
  };
  for (const auto& c : cases) {
    for (const Source source : SOURCES) {
      const std::string where = std::string(c.name) + " from " + source_name(source);
      const ImageLoad result = load(c.file, source);
      // After a refusal there is no memory or CPU state to compare, only the message, which has to
      // say how to take a usable dump.
      if (c.outcome == ImageLoad::REFUSED) {
        expect_problem(result, ImageLoad::REFUSED,
                       "the PC had paging on, as under a memory manager such as EMM386: physical memory is not what "
                       "DOS programs see; take `memsave 0 0x110000 FILE` or `dump-guest-memory -p FILE`",
                       where);
        continue;
      }
      ASSERT_EQ(result.outcome, ImageLoad::LOADED) << where << ": " << result.problem;
      // 33 means that the page at 200000h was put at D0000h; 123 means that physical memory was
      // read as it stands.
      EXPECT_EQ(census::walk_driver_chain(0x66, image_.memory()), c.total) << where;
      EXPECT_EQ(image_.cpu().mode, c.mode) << where;
      EXPECT_EQ(image_.cpu().paging, c.paging) << where;
      if (!c.paging) continue;
      // the VGA window QEMU mapped but could not read is a hole, not zeros
      EXPECT_FALSE(image_.memory().holds(make_far_ptr(0xA000, 0), 1)) << where;
      EXPECT_TRUE(image_.memory().holds(make_far_ptr(0xC000, 0), 0xFFFF)) << where;
      // The chain walk above has read through the image by now, so this also shows that it touched
      // no hole.
      EXPECT_FALSE(image_.memory().hole_read()) << where;
    }
  }
}

// Raw dumps are whole: an 8086's 1 MiB, or the whole real-mode space; a
// file or a stream that ends in between was cut short.
TEST_F(MemoryImageTest, ARawDumpCutShortIsRefusedWithItsSize) {
  // The sizes sit on both sides of the two accepted lengths. 100000h is whole and wraps, one byte
  // more is cut short, and so is everything up to 10FFEFh; from 10FFF0h on the high memory is the
  // dump's own.
  const std::vector<uint8_t> bytes = machine();
  const struct {
    size_t size;
    ImageLoad::Outcome outcome;
    const char* says;
    bool wraps;
  } cases[] = {
      {0x100000, ImageLoad::LOADED, "", true},
      {0x100001, ImageLoad::TOO_SHORT, "cut short: 1048577 bytes", false},
      {0x10C005, ImageLoad::TOO_SHORT, "cut short: 1097733 bytes", false},
      {0x10FFEF, ImageLoad::TOO_SHORT, "cut short: 1114095 bytes", false},
      {0x10FFF0, ImageLoad::LOADED, "", false},
      {0x110000, ImageLoad::LOADED, "", false},
      {0xFFFFF, ImageLoad::TOO_SHORT, "shorter than 1 MiB (1048576 bytes): 1048575 bytes", false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = bytes;
    // Either cuts the machine, for FFFFFh, or extends it with 5Ah, so that a byte read above 1 MiB
    // shows whether it came from the file or was wrapped.
    file.resize(c.size, 0x5A);
    const std::vector<uint8_t> files[] = {file, census_test::gzip(file)};
    for (const std::vector<uint8_t>& f : files) {
      for (const Source source : SOURCES) {
        // Comparing addresses tells the first element, the plain file, from the second, its gzip
        // form.
        const std::string where = std::to_string(c.size) + " bytes" + (&f == files ? "" : ", gzip") + " from " +
                                  source_name(source);
        const ImageLoad result = load(f, source);
        if (c.outcome != ImageLoad::LOADED) {
          expect_problem(result, c.outcome, c.says, where);
          continue;
        }
        ASSERT_EQ(result.outcome, ImageLoad::LOADED) << where << ": " << result.problem;
        EXPECT_EQ(image_.wraps_at_1mib(), c.wraps) << where;
        // 100000h is the first address that can wrap: in a 1 MiB dump it is byte 0 again, in a
        // longer one the first byte of the 5Ah filling.
        EXPECT_EQ(byte_at(0x100000), c.wraps ? bytes[0] : 0x5A) << where;
      }
    }
  }
}

// Archives and compressors other than gzip, made by their own tools, are
// refused by name, with what to do.
TEST_F(MemoryImageTest, ArchivesAndOtherCompressorsAreRefusedByName) {
  // Goes into the scratch folder, where the commands below run, so they can name it without a
  // path.
  const std::string dump = write_file("kvrmem.bin", machine());
  // zip is tried stored and compressed, since either may hold a dump. A tar file begins with the
  // name of its first member and carries its mark further in, so its first few bytes are not
  // enough to know it. For 7z and RAR a signature in front of the dump stands for the archive.
  const struct {
    const char* command;  // writes OUT from kvrmem.bin in the folder
    const char* format;
    const char* says;
  } cases[] = {
      {"tar -cf OUT kvrmem.bin", "tar", "extract the dump first"},
      {"zip -q -0 OUT kvrmem.bin", "zip", "extract the dump first"},
      {"zip -q -9 OUT kvrmem.bin", "zip", "extract the dump first"},
      {"bzip2 -c kvrmem.bin > OUT", "bzip2", "compress the dump with gzip"},
      {"lz4 -q -c kvrmem.bin > OUT", "lz4", "compress the dump with gzip"},
      {"xz --format=lzma -c kvrmem.bin > OUT", "lzma", "compress the dump with gzip"},
      {"xz -c kvrmem.bin > OUT", "xz", "compress the dump with gzip"},
      {"tar -cf - kvrmem.bin | gzip -c > OUT", "gzip, tar", "extract the dump first"},
      {"printf '7z\\274\\257\\047\\034\\000\\004' > OUT && cat kvrmem.bin >> OUT", "7z", "extract the dump first"},
      {"printf 'Rar!\\032\\007\\001\\000' > OUT && cat kvrmem.bin >> OUT", "RAR", "extract the dump first"},
      {"printf 'Rar!\\032\\007\\000' > OUT && cat kvrmem.bin >> OUT", "RAR", "extract the dump first"},
  };
  for (const auto& c : cases) {
    std::string command = c.command;
    // Replaces each OUT, as the 7z and RAR commands name it twice. The loop ends because the name
    // put in has no upper-case OUT of its own.
    for (size_t at; (at = command.find("OUT")) != std::string::npos;) command.replace(at, 3, "archive.out");
    // The old file is removed first because zip adds to an archive that already exists. A non-zero
    // status, as when a tool is not installed, fails the test here and not at a puzzling format
    // check.
    ASSERT_EQ(system(("cd '" + dir_ + "' && rm -f archive.out && " + command).c_str()), 0) << command;
    const std::string archive = census_test::slurp(dir_ + "/archive.out");
    const std::vector<uint8_t> file(archive.begin(), archive.end());
    for (const Source source : SOURCES) {
      const std::string where = std::string(c.command) + " from " + source_name(source);
      const ImageLoad result = load(file, source);
      expect_problem(result, ImageLoad::REFUSED, c.says, where);
      EXPECT_STREQ(result.format, c.format) << where;
    }
  }
}

// Cores with many program headers (QEMU's -p gives one per run of mapped
// pages) read through a pipe and gzip as from a file; past the bounds they
// are refused, naming them.
TEST_F(MemoryImageTest, ManyProgramHeadersReadForwardAndTheBoundsAreNamed) {
  const std::vector<uint8_t> bytes = machine();
  for (const size_t headers : {293u, 1000u}) {
    std::vector<ElfSegment> segments;
    // With 1000 headers, 999 segments share the 1 MiB.
    const size_t loads = headers - 1;  // the note is header 0
    for (size_t i = 0; i < loads; ++i) {
      // The end of one segment is computed just as the start of the next, so rounding leaves
      // neither gap nor overlap: with 999 segments the first is 0 to 1049 and the second 1049 to
      // 2099. The last ends at 100000h exactly.
      const size_t first = 0x100000 * i / loads, end = 0x100000 * (i + 1) / loads;
      segments.push_back(ElfSegment{first, slice(bytes, first, end)});
    }
    const std::vector<uint8_t> core = ElfWriter(ElfLayout{}).core(segments);
    const std::vector<uint8_t> files[] = {core, census_test::gzip(core)};
    for (const auto& file : files) {
      for (const Source source : SOURCES) {
        const std::string where = std::to_string(headers) + " headers from " + source_name(source);
        const ImageLoad result = load(file, source);
        ASSERT_EQ(result.outcome, ImageLoad::LOADED) << where << ": " << result.problem;
        expect_machine(image_.memory(), bytes, where);
      }
    }
  }

  // program headers larger than their fields (the format allows it), some
  // larger than any block the table may be read in
  for (const size_t entry_size : {72u, 20000u}) {
    // `table` is the file offset just after the header table, where the memory starts: 64 + 300 *
    // 72 = 21664 for the small entries, 6000064 for the large ones.
    const size_t loads = 300, table = 64 + loads * entry_size;
    std::vector<uint8_t> core(64, 0);
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::copy(ident, ident + sizeof ident, core.begin());
    census_test::put_little_endian(core, 16, 2, 4);   // ET_CORE
    census_test::put_little_endian(core, 18, 2, 62);  // EM_X86_64
    census_test::put_little_endian(core, 32, 8, 64);  // e_phoff
    census_test::put_little_endian(core, 54, 2, entry_size);
    census_test::put_little_endian(core, 56, 2, loads);
    // Fills the table with EEh, so the bytes of an entry beyond the fields set below are not zero.
    // A reader that stepped by 56 bytes and not by the entry size would take this filling for
    // headers.
    core.resize(table, 0xEE);
    for (size_t i = 0; i < loads; ++i) {
      const size_t first = 0x100000 * i / loads, end = 0x100000 * (i + 1) / loads, at = 64 + i * entry_size;
      census_test::put_little_endian(core, at, 4, 1);  // PT_LOAD
      census_test::put_little_endian(core, at + 4, 4, 0);
      // Segments lie in the file in the same order as in memory, so `first` serves as the offset
      // into both.
      census_test::put_little_endian(core, at + 8, 8, table + first);  // p_offset
      census_test::put_little_endian(core, at + 16, 8, first);         // p_vaddr
      census_test::put_little_endian(core, at + 24, 8, first);         // p_paddr
      census_test::put_little_endian(core, at + 32, 8, end - first);
      census_test::put_little_endian(core, at + 40, 8, end - first);
    }
    core.insert(core.end(), bytes.begin(), bytes.end());
    for (const Source source : SOURCES) {
      const std::string where = "entries of " + std::to_string(entry_size) + " bytes from " + source_name(source);
      // Compressed for all three sources, so the large table has to be unpacked and stepped
      // through even when the outer bytes are in memory.
      const ImageLoad result = load(census_test::gzip(core), source);
      ASSERT_EQ(result.outcome, ImageLoad::LOADED) << where << ": " << result.problem;
      expect_machine(image_.memory(), bytes, where);
    }
  }

  // 65,537 one-byte segments in real-mode memory
  std::vector<ElfSegment> crumbs;
  // The bound is inclusive, which gives 65537 segments, one over the limit. They are one byte long
  // and 16 apart, so no two adjoin, and the last, at 100000h, is still below 10FFF0h and counts as
  // real-mode memory.
  for (uint32_t i = 0; i <= 0x10000; ++i) crumbs.push_back(ElfSegment{i * 16, {0}});
  ElfLayout counted;
  // Needed here, since more than 65535 headers cannot be counted in the 16-bit field of the file
  // header.
  counted.count_in_section = true;
  ElfWriter many(counted);
  const std::vector<uint8_t> crumbled = many.core(crumbs);
  std::vector<uint8_t> too_many = crumbled;
  // Section header 0 follows the 64-byte file header, and sh_info is 44 bytes into it. Only the
  // count is changed; the file has far fewer headers, so the refusal has to come from the count.
  census_test::put_little_endian(too_many, 64 + 44, 4, 0x100001);  // sh_info: 2^20 + 1 program headers
  std::vector<uint8_t> far_table(64, 0);
  std::copy(crumbled.begin(), crumbled.begin() + 64, far_table.begin());
  // The 64-bit type matters: 2 << 30 does not fit in an int.
  census_test::put_little_endian(far_table, 32, 8, uint64_t{2} << 30);  // e_phoff: 2 GiB in
  // Replaces the mark that sends the reader to section header 0, which this 64-byte file does not
  // have. One header is now claimed, so the distance of the table is what stops the load.
  census_test::put_little_endian(far_table, 56, 2, 1);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    ImageLoad::Outcome outcome;
    const char* says;
  } bounds[] = {
      {"segments", crumbled, ImageLoad::REFUSED, "more than 65536 segments in real-mode memory, the most read here"},
      {"program headers", too_many, ImageLoad::REFUSED, "1048577 program headers, more than the 1048576 read here"},
      {"gzip, a table 2 GiB in", census_test::gzip(far_table), ImageLoad::UNREADABLE,
       "past the first 512 MiB of the stream"},
  };
  for (const auto& c : bounds) {
    for (const Source source : SOURCES) {
      const std::string where = std::string(c.name) + " from " + source_name(source);
      // The two exceeded counts are refusals of a known format, while the distant table is
      // unreadable: the stream would have to be unpacked for 2 GiB to reach it.
      expect_problem(load(c.file, source), c.outcome, c.says, where);
    }
  }
}

}  // namespace
