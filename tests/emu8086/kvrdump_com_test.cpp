// KVRDUMP.COM on the emulated 8086 with a disk of files (machine.h): the
// dump it writes, what it leaves when the disk fills, Ctrl-C stops it or
// standard output writes the file, and the memory it needs, in every block
// from its own size on, with SP where DOSBox and where FreeDOS set it (a
// write past the block's top fails the run).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/emu8086/machine.h"

namespace {

using emu8086::DiskSetup;
using emu8086::MachineSetup;
using emu8086::RunResult;

const std::vector<uint8_t>& kvrdump_com() {
  static const std::vector<uint8_t> program = emu8086::read_program(KVRDUMP_COM_UNDER_TEST);
  return program;
}

constexpr size_t DUMP_BYTES = 1114096;
using Files = std::map<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

MachineSetup with_disk(const std::string& tail, DiskSetup disk = DiskSetup()) {
  MachineSetup setup;
  for (size_t i = 0; i < setup.memory.size(); ++i) setup.memory[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  setup.command_tail = tail;
  setup.disk = disk;
  return setup;
}

RunResult run(const MachineSetup& setup) { return emu8086::run_program(kvrdump_com(), setup); }

// The dump holds byte i of the address space at i, read as an 8086 reads
// it (past FFFFFh the first 64 KiB again); the program's own segment, whose
// stack and variables change as it runs, aside.
void expect_whole_dump(const RunResult& result, const std::string& name, const std::string& what) {
  auto file = result.files.find(name);
  ASSERT_NE(file, result.files.end()) << what << ": no " << name;
  ASSERT_EQ(file->second.size(), DUMP_BYTES) << what;
  size_t wrong = 0;
  for (uint32_t i = 0; i < DUMP_BYTES; ++i) {
    const uint32_t linear = i % emu8086::MEGABYTE;
    if (linear >= emu8086::PROGRAM_AREA && linear < emu8086::PROGRAM_AREA + emu8086::SEGMENT_SIZE) continue;
    if (file->second[i] != result.memory_at_start[linear]) ++wrong;
  }
  EXPECT_EQ(wrong, 0u) << what << ": bytes of the dump that are not memory's";
}

TEST(KvrdumpCom, DumpsTheWholeAddressSpaceAndNamesIt) {
  const RunResult result = run(with_disk(""));
  ASSERT_TRUE(result.exited) << result.fault;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standard_output, "C:\\KVRMEM.BIN: 1114096 bytes\r\n");
  EXPECT_EQ(result.files.size(), 1u) << "a file besides the dump";
  expect_whole_dump(result, "KVRMEM.BIN", "KVRDUMP");
}

// An existing file of the name: replaced by a dump that is whole, left as
// it was by one that does not fit on the disk, and by one that Ctrl-C stops
// at its first, its sixth or its last write (nothing of the dump is left).
TEST(KvrdumpCom, AnExistingFileStaysUnlessTheDumpIsWhole) {
  const Files notes = {{"NOTES.TXT", bytes_of("the user's notes\r\n")}};
  DiskSetup disk;
  disk.files = notes;
  RunResult result = run(with_disk(" notes.txt", disk));
  ASSERT_TRUE(result.exited) << result.fault;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standard_output, "C:\\NOTES.TXT: 1114096 bytes\r\n");
  EXPECT_EQ(result.files.size(), 1u);
  expect_whole_dump(result, "NOTES.TXT", "over NOTES.TXT");

  disk.room = 700000;
  result = run(with_disk(" notes.txt", disk));
  ASSERT_TRUE(result.exited) << result.fault;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standard_output, "notes.txt: disk full; what was written is deleted\r\n");
  EXPECT_EQ(result.files, notes);

  disk.room = SIZE_MAX;
  for (unsigned write : {0u, 5u, 32u}) {
    disk.break_at_write = write;
    result = run(with_disk(" notes.txt", disk));
    ASSERT_TRUE(result.exited) << "Ctrl-C at write " << write << ": " << result.fault;
    EXPECT_EQ(result.status, 1) << "Ctrl-C at write " << write;
    EXPECT_EQ(result.standard_output, "notes.txt: stopped by Ctrl-C or Ctrl-Break; what was written is deleted\r\n")
        << "Ctrl-C at write " << write;
    EXPECT_EQ(result.files, notes) << "Ctrl-C at write " << write;
  }
}

// The name it writes under until the dump is whole, in the operand's
// folder, is no name for the dump itself: refused, in any case, with
// nothing written.
TEST(KvrdumpCom, RefusesItsOwnTemporaryName) {
  for (const char* tail : {" KVRDUMP.$$$", " a:\\kvrdump.$$$"}) {
    const RunResult result = run(with_disk(tail));
    ASSERT_TRUE(result.exited) << tail << ": " << result.fault;
    EXPECT_EQ(result.status, 1) << tail;
    EXPECT_EQ(result.standard_output, std::string(tail + 1) + ": KVRDUMP's own temporary name; nothing written\r\n");
    EXPECT_TRUE(result.files.empty()) << tail;
  }
}

// Standard output redirected into the file the dump would be (KVRDUMP >
// KVRMEM.BIN): refused, the file holding the one line; redirected into
// another, the dump is written and the line goes there.
TEST(KvrdumpCom, RefusesTheFileStandardOutputWrites) {
  DiskSetup disk;
  disk.standard_output_file = "KVRMEM.BIN";
  RunResult result = run(with_disk("", disk));
  ASSERT_TRUE(result.exited) << result.fault;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.files, (Files{{"KVRMEM.BIN", bytes_of("KVRMEM.BIN: standard output may be this file; "
                                                          "nothing written\r\n")}}));

  disk.standard_output_file = "LOG.TXT";
  disk.files = {{"KVRMEM.BIN", bytes_of("an old dump")}};
  result = run(with_disk("", disk));
  ASSERT_TRUE(result.exited) << result.fault;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files["LOG.TXT"], bytes_of("C:\\KVRMEM.BIN: 1114096 bytes\r\n"));
  expect_whole_dump(result, "KVRMEM.BIN", "with standard output in LOG.TXT");
}

// Every block from the one that holds its PSP and file on: below the size
// its names and stack need, "not enough memory", status 1 and no file;
// from it on, the dump.  That size lies past its file, and at most 30h
// paragraphs past it (its two names of 128 and 140 bytes, its variables and
// a 256-byte stack).
TEST(KvrdumpCom, EveryBlockFromItsOwnSizeOnWritesNothingOutsideIt) {
  // FreeDOS loads a .COM into its PSP and its file's whole paragraphs.
  ASSERT_EQ(kvrdump_com().size() % 16, 0u) << "the file does not end on a paragraph";
  const int own = static_cast<int>((0x100 + kvrdump_com().size()) / 16);
  for (emu8086::EntryStack stack : {emu8086::EntryStack::segment_end, emu8086::EntryStack::block_end}) {
    int smallest_dump = 0;
    for (int paragraphs = own; paragraphs <= own + 0x30; ++paragraphs) {
      MachineSetup setup = with_disk("");
      setup.top_of_memory = static_cast<uint16_t>(emu8086::PROGRAM_SEGMENT + paragraphs);
      setup.entry_stack = stack;
      const RunResult result = run(setup);
      const std::string what = std::to_string(paragraphs) + " paragraphs, SP " +
                               (stack == emu8086::EntryStack::block_end ? "at the block's end" : "FFFEh");
      ASSERT_TRUE(result.exited) << what << ": " << result.fault;
      if (smallest_dump == 0 && result.status == 0) smallest_dump = paragraphs;
      if (smallest_dump == 0) {
        EXPECT_EQ(result.status, 1) << what;
        EXPECT_EQ(result.standard_output, "KVRDUMP: not enough memory\r\n") << what;
        EXPECT_TRUE(result.files.empty()) << what;
      } else {
        EXPECT_EQ(result.status, 0) << what;
        EXPECT_EQ(result.standard_output, "C:\\KVRMEM.BIN: 1114096 bytes\r\n") << what;
        if (paragraphs == smallest_dump) expect_whole_dump(result, "KVRMEM.BIN", what);
      }
    }
    EXPECT_GT(smallest_dump, own) << "its names and stack take no memory past its file";
    EXPECT_GT(smallest_dump, 0) << "no block up to 30h paragraphs past its file holds the dump";
  }
}

}  // namespace
