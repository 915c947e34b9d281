// KVRLIST.COM's own answers: the usage for /?, the usage errors, a
// listing that cannot be written (a full disk under redirection, or a
// failing handle) and a block too small for it, each with its status and
// with its lines on the right handle; and a listing written in blocks, not
// a DOS call per line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/census/service_vector_cases.h"
#include "tests/census/walk_cases.h"
#include "tests/emu8086/kvrlist_com_cases.h"
#include "tools/image/image_builder.h"

namespace {

using emu8086::MachineSetup;
using emu8086::RunResult;

// No list of lists: a program that asked DOS for one would fail the run.
RunResult run_with_tail(const std::string& tail) {
  MachineSetup setup;
  setup.command_tail = tail;
  return emu8086::run_program(emu8086::kvrlist_com(), setup);
}

size_t lines_in(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Every line ends in CRLF, and no CR or LF stands alone.
bool crlf_lines(const std::string& text) {
  if (text.empty() || text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

TEST(KvrlistComUsage, QuestionMarkPrintsTheUsageOnStandardOutput) {
  for (const char* tail : {"/?", " /?", "\t/?  ", "/? 67", " /?\r"}) {
    const RunResult run = run_with_tail(tail);
    ASSERT_TRUE(run.exited) << "KVRLIST " << census_cases::quoted(tail) << ": " << run.fault;
    EXPECT_EQ(run.status, 0) << tail;
    EXPECT_EQ(run.standard_output.rfind("usage: KVRLIST", 0), 0u) << tail << ": " << run.standard_output;
    EXPECT_TRUE(crlf_lines(run.standard_output)) << tail << ": " << run.standard_output;
    EXPECT_EQ(run.standard_error, "") << tail;
  }
}

TEST(KvrlistComUsage, UsageErrorsGoToStandardErrorWithStatus2) {
  const struct {
    const char* tail;
    const char* first_line;
  } cases[] = {
      {"/X", "KVRLIST: unknown switch"},
      {" /x 67", "KVRLIST: unknown switch"},
      {"/", "KVRLIST: unknown switch"},
      {"/?X", "KVRLIST: unknown switch"},
      {"//?", "KVRLIST: unknown switch"},
      {"Z7", "KVRLIST: the operand holds no hexadecimal number"},
      {" g", "KVRLIST: the operand holds no hexadecimal number"},
      {"x5", "KVRLIST: the operand holds no hexadecimal number"},
      {"+ 60", "KVRLIST: the operand holds no hexadecimal number"},
      {"=67", "KVRLIST: the operand holds no hexadecimal number"},
  };
  for (const auto& c : cases) {
    const RunResult run = run_with_tail(c.tail);
    ASSERT_TRUE(run.exited) << "KVRLIST " << census_cases::quoted(c.tail) << ": " << run.fault;
    EXPECT_EQ(run.status, 2) << c.tail;
    EXPECT_EQ(run.standard_output, "") << c.tail;
    EXPECT_EQ(run.standard_error.rfind(std::string(c.first_line) + "\r\n", 0), 0u) << c.tail << ": " << run.standard_error;
    EXPECT_NE(run.standard_error.find("\r\nusage: KVRLIST"), std::string::npos) << c.tail << ": " << run.standard_error;
    EXPECT_TRUE(crlf_lines(run.standard_error)) << c.tail;
  }
}

// A chain long enough for a listing of several kilobytes.
MachineSetup long_listing() {
  census_image::ImageBuilder image;
  const std::vector<census::FarPtr> handlers = census_image::packed_handlers(300, 0x20000);
  image.put_chain(0x66, handlers, std::vector<uint8_t>(handlers.size(), 3), census_cases::WALK_NOWHERE);
  return emu8086::dos_machine(image, emu8086::dosbox_like_arena());
}

TEST(KvrlistComUsage, WritesTheListingInBlocks) {
  const RunResult run = emu8086::run_program(emu8086::kvrlist_com(), long_listing());
  ASSERT_TRUE(run.exited) << run.fault;
  ASSERT_EQ(run.status, 0) << run.standard_error;
  const size_t calls = static_cast<size_t>(std::count_if(
      run.writes.begin(), run.writes.end(), [](const emu8086::DosWrite& w) { return w.handle == emu8086::STANDARD_OUTPUT; }));
  EXPECT_GT(lines_in(run.standard_output), 300u);
  EXPECT_LE(calls, 1 + run.standard_output.size() / 1024) << calls << " calls for " << run.standard_output.size() << " bytes";
  EXPECT_TRUE(crlf_lines(run.standard_output));
}

// A write that DOS cuts short or refuses: one line on standard error, status
// 1, and nothing on standard output but what DOS took.
TEST(KvrlistComUsage, AListingThatCannotBeWrittenExitsWith1) {
  MachineSetup setup = long_listing();
  const RunResult whole = emu8086::run_program(emu8086::kvrlist_com(), setup);
  ASSERT_TRUE(whole.exited) << whole.fault;
  const size_t length = whole.standard_output.size();
  const struct {
    const char* why;
    size_t room;
    uint16_t error;
  } cases[] = {
      {"no room at all", 0, 0},       {"room for one byte", 1, 0},         {"room for 2,000 bytes", 2000, 0},
      {"room for all but one", length - 1, 0}, {"access denied", SIZE_MAX, 5}, {"write fault", SIZE_MAX, 0x1D},
  };
  for (const auto& c : cases) {
    setup.output_room = c.room;
    setup.output_error = c.error;
    const RunResult run = emu8086::run_program(emu8086::kvrlist_com(), setup);
    ASSERT_TRUE(run.exited) << c.why << ": " << run.fault;
    EXPECT_EQ(run.status, 1) << c.why;
    EXPECT_EQ(run.standard_error, "KVRLIST: cannot write the listing\r\n") << c.why;
    EXPECT_EQ(whole.standard_output.compare(0, run.standard_output.size(), run.standard_output), 0) << c.why;
    EXPECT_LE(run.standard_output.size(), c.room) << c.why;
    // Nothing more for standard output once DOS took less than asked.
    const auto cut = std::find_if(run.writes.begin(), run.writes.end(), [](const emu8086::DosWrite& w) {
      return w.handle == emu8086::STANDARD_OUTPUT && (w.failed || w.written < w.asked);
    });
    ASSERT_NE(cut, run.writes.end()) << c.why;
    EXPECT_TRUE(std::none_of(cut + 1, run.writes.end(),
                             [](const emu8086::DosWrite& w) { return w.handle == emu8086::STANDARD_OUTPUT; }))
        << c.why;
  }
  setup.output_room = length;
  setup.output_error = 0;
  const RunResult exact = emu8086::run_program(emu8086::kvrlist_com(), setup);
  ASSERT_TRUE(exact.exited) << exact.fault;
  EXPECT_EQ(exact.status, 0) << "room for exactly the listing: " << exact.standard_error;
  EXPECT_EQ(exact.standard_output, whole.standard_output);
}

// A block whose top at PSP:0002 leaves too little for the buffers and the
// stack: one line on standard error and status 1, nothing written past the
// top (the machine fails the run on such a write, the stack's included).
// From a size on, the whole listing: its PSP and its file, then at most
// 60h paragraphs (1.5 KiB) for its variables, its 1 KiB buffer and its
// 256-byte stack.
TEST(KvrlistComUsage, ABlockTooSmallForTheBuffersAndTheStack) {
  constexpr uint16_t PSP_PARAGRAPHS = 0x10, PAST_THE_FILE = 0x60;
  const uint16_t file_paragraphs = static_cast<uint16_t>((emu8086::kvrlist_com().size() + 15) / 16);
  const uint16_t enough = static_cast<uint16_t>(PSP_PARAGRAPHS + file_paragraphs + PAST_THE_FILE);
  MachineSetup setup = long_listing();
  const RunResult whole = emu8086::run_program(emu8086::kvrlist_com(), setup);
  ASSERT_TRUE(whole.exited) << whole.fault;
  ASSERT_EQ(whole.status, 0) << whole.standard_error;
  uint16_t smallest_listing = 0;
  for (uint16_t paragraphs = PSP_PARAGRAPHS + 1; paragraphs <= enough; ++paragraphs) {
    if (smallest_listing != 0 && paragraphs > smallest_listing + 1 && paragraphs != enough) continue;
    setup.top_of_memory = static_cast<uint16_t>(emu8086::PROGRAM_SEGMENT + paragraphs);
    const RunResult run = emu8086::run_program(emu8086::kvrlist_com(), setup);
    ASSERT_TRUE(run.exited) << paragraphs << " paragraphs: " << run.fault;
    if (smallest_listing == 0 && run.status == 0) smallest_listing = paragraphs;
    if (smallest_listing == 0) {
      EXPECT_EQ(run.status, 1) << paragraphs << " paragraphs";
      EXPECT_EQ(run.standard_error, "KVRLIST: not enough memory\r\n") << paragraphs << " paragraphs";
      EXPECT_EQ(run.standard_output, "") << paragraphs << " paragraphs";
    } else {
      EXPECT_EQ(run.status, 0) << paragraphs << " paragraphs: " << run.standard_error;
      EXPECT_EQ(run.standard_output, whole.standard_output) << paragraphs << " paragraphs";
    }
  }
  EXPECT_GT(smallest_listing, 0) << "no block of its file and 60h paragraphs more holds the listing";
  EXPECT_GT(smallest_listing, PSP_PARAGRAPHS + file_paragraphs) << "its buffers take no memory past its file";
  setup.top_of_memory = static_cast<uint16_t>(emu8086::PROGRAM_SEGMENT + smallest_listing);
  const emu8086::ListingComparison comparison =
      emu8086::compare_listing_with_report(emu8086::kvrlist_com(), setup, 0x66);
  EXPECT_EQ(comparison.failure, "");
}

// The same in every block from the one that holds its PSP and file on, with
// SP at the block's end and the loader's frame below it, as FreeDOS starts
// it: the frame lands over the end of its file in the smallest blocks, and
// nothing it needs there.
TEST(KvrlistComUsage, EveryBlockFromItsOwnSizeAsFreeDosStartsIt) {
  // FreeDOS loads a .COM into its PSP and its file's whole paragraphs.
  ASSERT_EQ(emu8086::kvrlist_com().size() % 16, 0u) << "the file does not end on a paragraph";
  const int own = static_cast<int>((0x100 + emu8086::kvrlist_com().size()) / 16);
  MachineSetup setup = long_listing();
  const RunResult whole = emu8086::run_program(emu8086::kvrlist_com(), setup);
  ASSERT_TRUE(whole.exited) << whole.fault;
  setup.entry_stack = emu8086::EntryStack::block_end;
  bool listed = false;
  for (int paragraphs = own; paragraphs <= own + 0x60; ++paragraphs) {
    setup.top_of_memory = static_cast<uint16_t>(emu8086::PROGRAM_SEGMENT + paragraphs);
    const RunResult run = emu8086::run_program(emu8086::kvrlist_com(), setup);
    ASSERT_TRUE(run.exited) << paragraphs << " paragraphs: " << run.fault;
    listed = listed || run.status == 0;
    if (!listed) {
      EXPECT_EQ(run.status, 1) << paragraphs << " paragraphs";
      EXPECT_EQ(run.standard_error, "KVRLIST: not enough memory\r\n") << paragraphs << " paragraphs";
    } else {
      EXPECT_EQ(run.status, 0) << paragraphs << " paragraphs: " << run.standard_error;
      EXPECT_EQ(run.standard_output, whole.standard_output) << paragraphs << " paragraphs";
    }
  }
  EXPECT_TRUE(listed) << "no block of its file and 60h paragraphs more holds the listing";
}

// A vector whose entry points into KVRLIST's own memory: for FFh, whose
// entry is the vector table's last, the warning of a handler left
// dangling; for 1000h, whose entry 0000:4000 lies past the table where no
// program hooks a vector through DOS, the note instead, and no warning.
TEST(KvrlistComUsage, NoDanglingWarningForAnEntryPastTheVectorTable) {
  const census::FarPtr into_kvrlist = census::make_far_ptr(emu8086::PROGRAM_SEGMENT, 0x0200);
  const struct {
    uint16_t vector;
    const char* tail;
    bool warned;
  } cases[] = {{0xFF, " FF", true}, {0x1000, " 1000", false}};
  for (const auto& c : cases) {
    census_image::ImageBuilder image;
    image.put_chain(c.vector, {}, {}, into_kvrlist);
    MachineSetup setup = emu8086::dos_machine(image, emu8086::dosbox_like_arena());
    setup.command_tail = c.tail;
    const RunResult run = emu8086::run_program(emu8086::kvrlist_com(), setup);
    ASSERT_TRUE(run.exited) << c.tail << ": " << run.fault;
    EXPECT_EQ(run.status, 0) << c.tail << ": " << run.standard_error;
    const bool warned = run.standard_output.find("\r\nwarning: handler 0 at 8FFF:0200 lies in the memory DOS gave "
                                                 "KVRLIST\r\n") != std::string::npos;
    const bool noted = run.standard_output.find("\r\nnote: no dangling warning: no program hooks an entry past the "
                                                "vector table\r\n") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << c.tail << ":\n" << run.standard_output;
    EXPECT_EQ(noted, !c.warned) << c.tail << ":\n" << run.standard_output;
    EXPECT_EQ(emu8086::compare_listing_with_report(emu8086::kvrlist_com(), setup, c.vector).failure, "") << c.tail;
  }
}

}  // namespace
