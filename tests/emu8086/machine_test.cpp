// The emulated 8086 itself, on probe programs: the start DOS gives a .COM,
// and every fault the machine must catch, each shown by a program that
// commits it.
#include "tests/emu8086/machine.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using emu8086::MachineSetup;
using emu8086::RunResult;

// Loads NAME.com from the directory in EMU8086_PROBES, which the build must define as a string.
// The bytes come back by value, so a test can patch the end of its own copy, which is how the
// probes that take an argument receive it.
std::vector<uint8_t> probe(const std::string& name) {
  return emu8086::read_program(std::string(EMU8086_PROBES) + "/" + name + ".com");
}

// The limit is overwritten whatever the caller put in setup, so a probe that never ends stops
// soon, and the endless_loop case can expect the figure 100000 in its message. Tests that need
// another limit, or a patched program, call run_program themselves.
RunResult run_probe(const std::string& name, MachineSetup setup = MachineSetup()) {
  setup.instruction_limit = 100000;
  return emu8086::run_program(probe(name), setup);
}

TEST(Machine, StartsTheProgramAsDosStartsACom) {
  const struct {
    const char* probe;
    uint8_t status;
  } cases[] = {
      {"exit_status", 42},
      {"direction_flag_at_start", 4},
      {"stack_at_start", 1},
      {"word_at_FFFE", 0},
  };
  for (const auto& c : cases) {
    // Each case runs on a default setup: no environment block, no disk, and SP at FFFEh whatever
    // the block's size.
    const RunResult run = run_probe(c.probe);
    EXPECT_TRUE(run.exited) << c.probe << ": " << run.fault;
    EXPECT_EQ(run.status, c.status) << c.probe;
  }
}

// The probe's last word names the byte it exits with.
std::vector<uint8_t> reading(const std::string& name, uint16_t offset) {
  // The word goes in low byte first, as the 8086 reads it: offset 0102h is stored as 02h, then
  // 01h. The probe must be at least two bytes long and must keep those last two bytes for its
  // argument.
  std::vector<uint8_t> program = probe(name);
  program[program.size() - 2] = static_cast<uint8_t>(offset);
  program[program.size() - 1] = static_cast<uint8_t>(offset >> 8);
  return program;
}

// Runs the patched probe and hands back the byte it exited with. A fault is recorded with EXPECT,
// since ASSERT cannot be used in a function that returns a value; a case that expects 0 therefore
// still fails when the run did not reach its exit.
uint8_t byte_read(const std::string& name, uint16_t offset, const MachineSetup& setup) {
  const RunResult run = emu8086::run_program(reading(name, offset), setup);
  EXPECT_TRUE(run.exited) << name << " at " << offset << ": " << run.fault;
  return run.status;
}

TEST(Machine, BuildsThePsp) {
  MachineSetup with_block;
  with_block.environment = emu8086::EnvironmentBlock::from_entries({"A=1"});
  MachineSetup without_block;
  // Words lie low byte first, so 9FFFh shows as FFh at 02h and 9Fh at 03h. Only the rows for 2Ch
  // and 2Dh differ between the two setups: the environment block must change nothing else among
  // these bytes.
  const struct {
    uint16_t offset;
    uint8_t with_block;
    uint8_t without_block;
  } cases[] = {
      {0x00, 0xCD, 0xCD}, {0x01, 0x20, 0x20},  // INT 20h
      {0x02, 0xFF, 0xFF}, {0x03, 0x9F, 0x9F},  // the top of memory, 9FFFh
      {0x2C, 0xFE, 0x00}, {0x2D, 0x7F, 0x00},  // the environment's segment, 7FFEh, or 0
      {0x80, 0x00, 0x00}, {0x81, 0x0D, 0x0D},  // an empty command tail
  };
  for (const auto& c : cases) {
    // The outer with_block is the setup to run; c.with_block is the byte expected from it.
    EXPECT_EQ(byte_read("psp_byte", c.offset, with_block), c.with_block) << "PSP:" << std::hex << c.offset;
    EXPECT_EQ(byte_read("psp_byte", c.offset, without_block), c.without_block) << "PSP:" << std::hex << c.offset;
  }
}

// The paragraphs before the harness's two segments, and the one after the
// program's, hold what the case put there: junk never forms a memory
// control block that the case did not build.
TEST(Machine, LeavesTheControlBlocksToTheCase) {
  const uint16_t paragraphs[] = {emu8086::ENVIRONMENT_SEGMENT - 1, emu8086::PROGRAM_SEGMENT - 1,
                                 emu8086::TOP_OF_MEMORY};
  // Several seeds, because junk that strayed into a paragraph could equal the expected byte by
  // chance under one of them. Two fill values serve the same end: a harness that cleared the
  // paragraph would pass with 0 but not with 'M', the mark that opens a DOS memory control block.
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    for (uint16_t paragraph : paragraphs) {
      for (uint8_t byte : {uint8_t{0}, uint8_t{'M'}}) {
        MachineSetup setup;
        setup.junk_seed = seed;
        // All 16 bytes of the paragraph are filled: paragraph 9FFFh covers linear 9FFF0h to
        // 9FFFFh.
        for (uint32_t k = 0; k < 16; ++k) setup.memory[(uint32_t{paragraph} << 4) + k] = byte;
        std::vector<uint8_t> program = probe("far_byte");
        // Steps of 5 read offsets 0, 5, 10 and 15, so both ends of the paragraph are looked at.
        for (uint16_t offset = 0; offset < 16; offset += 5) {
          // Offset first, then segment, the order of a far pointer in 8086 memory. The copy takes
          // the host's byte order, so it matches the 8086's on a little-endian host.
          const uint16_t words[] = {offset, paragraph};
          memcpy(program.data() + program.size() - 4, words, 4);
          const RunResult run = emu8086::run_program(program, setup);
          ASSERT_TRUE(run.exited) << run.fault;
          EXPECT_EQ(run.status, byte) << std::hex << paragraph << ":" << offset << ", junk seed " << seed;
        }
      }
    }
  }
}

TEST(Machine, LaysOutTheCommandTail) {
  MachineSetup setup;
  // Six characters fill PSP:81h to 86h, which puts the CR at 87h; the count at 80h leaves the CR
  // out.
  setup.command_tail = " 67 /?";
  const struct {
    uint16_t offset;
    uint8_t byte;
  } cases[] = {{0x80, 6}, {0x81, ' '}, {0x82, '6'}, {0x86, '?'}, {0x87, 0x0D}};
  for (const auto& c : cases) EXPECT_EQ(byte_read("psp_byte", c.offset, setup), c.byte) << "PSP:" << std::hex << c.offset;

  // 81h + 126 = FFh, the last byte of the PSP, so the CR just fits. One character more would push
  // it to 100h, where the program's first instruction lies, and the setup is refused with an
  // exception instead of a fault in the result.
  setup.command_tail = std::string(126, 'A');
  EXPECT_EQ(byte_read("psp_byte", 0x80, setup), 126);
  EXPECT_EQ(byte_read("psp_byte", 0xFF, setup), 0x0D) << "the longest tail ends at PSP:FFh";
  setup.command_tail = std::string(127, 'A');
  EXPECT_THROW(emu8086::run_program(probe("psp_byte"), setup), std::invalid_argument);
}

// A block smaller than the segment: its top stands at PSP:0002, and a write
// at or past it fails the run, the stack DOS set up above it included.
TEST(Machine, EndsTheProgramsBlockAtItsTop) {
  MachineSetup setup;
  EXPECT_EQ(byte_read("psp_byte", 0x02, setup), 0xFF);
  EXPECT_EQ(byte_read("psp_byte", 0x03, setup), 0x9F);
  EXPECT_TRUE(run_probe("push_at_start", setup).exited);
  // The block is now 90FFh - 8FFFh = 100h paragraphs, 4 KiB, while SP still starts at FFFEh, far
  // above it. The reading probe must still exit; what fails is a write up there. The first push
  // goes to offset FFFCh, which is linear 8FFF0h + FFFCh = 9FFECh, the address in the message.
  setup.top_of_memory = 0x90FF;
  EXPECT_EQ(byte_read("psp_byte", 0x02, setup), 0xFF);
  EXPECT_EQ(byte_read("psp_byte", 0x03, setup), 0x90);
  const RunResult run = run_probe("push_at_start", setup);
  EXPECT_FALSE(run.exited);
  EXPECT_NE(run.fault.find("a write to linear 9FFECh, at or past the top of the program's block (PSP:0002 = 90FFh)"),
            std::string::npos)
      << run.fault;
  // A top equal to the program's own segment would be a block of no paragraphs, which is refused
  // before anything runs.
  setup.top_of_memory = emu8086::PROGRAM_SEGMENT;
  EXPECT_THROW(emu8086::run_program(probe("push_at_start"), setup), std::invalid_argument);
}

// FreeDOS's start: SP at the block's last word, or FFFEh where the block
// reaches past the segment, and the loader's frame of 24 bytes below it,
// written over the end of the program's file where that ends there.
TEST(Machine, StartsTheStackAtTheBlocksEndAsFreeDosDoes) {
  MachineSetup setup;
  setup.entry_stack = emu8086::EntryStack::block_end;
  // The expected SP is the block's size in bytes less 2: 30h paragraphs give 2FEh, 31h give 30Eh,
  // and FFFh give FFEEh. 1000h paragraphs are exactly 64 KiB, where SP reaches its ceiling of
  // FFFEh.
  for (int paragraphs : {0x30, 0x31, 0xFFF, 0x1000}) {
    setup.top_of_memory = static_cast<uint16_t>(emu8086::PROGRAM_SEGMENT + paragraphs);
    const RunResult run = run_probe("stack_at_block_end", setup);
    EXPECT_TRUE(run.exited) << paragraphs << " paragraphs: " << run.fault;
    EXPECT_EQ(run.status, 1) << paragraphs << " paragraphs";
  }
  // The loop left the largest block in setup, so the small one is set again; the addresses below
  // depend on its SP of 2FEh.
  setup.top_of_memory = static_cast<uint16_t>(emu8086::PROGRAM_SEGMENT + 0x30);
  EXPECT_EQ(emu8086::entry_sp(setup), 0x2FE);
  const RunResult run = run_probe("stack_at_block_end", setup);
  // The frame covers offsets 2E6h to 2FDh, just under the word SP points at. It is looked up in
  // the memory saved at the first instruction, before the program's own pushes could change it.
  const uint8_t* frame = run.memory_at_start.data() + emu8086::PROGRAM_AREA + 0x2FE - 24;
  // One nonzero byte is enough, as junk may hold zeros of its own.
  EXPECT_FALSE(std::all_of(frame, frame + 24, [](uint8_t b) { return b == 0; })) << "no frame below SP";
  // Offsets 2DEh to 2E5h must still be zero. Free memory in the segment is junk, so these zeros
  // have to come from the probe's image: it must reach past 2E5h and be zero there for this check
  // to hold.
  const uint8_t* below = frame - 8;
  EXPECT_TRUE(std::all_of(below, frame, [](uint8_t b) { return b == 0; })) << "the frame reaches too low";
}

TEST(Machine, CapturesWritesToStandardOutputAndError) {
  const RunResult run = run_probe("write_handles");
  ASSERT_TRUE(run.exited) << run.fault;
  EXPECT_EQ(run.standard_output, "out");
  EXPECT_EQ(run.standard_error, "err");
  // Stops here on a wrong count, because the lines below index the list.
  ASSERT_EQ(run.writes.size(), 2u);
  EXPECT_EQ(run.writes[0].handle, 1);
  EXPECT_EQ(run.writes[1].handle, 2);
}

// A full disk under redirection: DOS writes what fits, AX says how much and
// CF stays clear; a failing handle sets CF with the error code in AX.
TEST(Machine, StandardOutputCanFillUpOrFail) {
  const struct {
    const char* why;
    size_t room;
    uint16_t error;
    uint8_t status;  // the probe's: the count written, or 80h + the error
    const char* output;
  } cases[] = {
      {"room for all", SIZE_MAX, 0, 10, "0123456789"},
      {"room for exactly ten", 10, 0, 10, "0123456789"},
      {"room for four", 4, 0, 4, "0123"},
      {"no room", 0, 0, 0, ""},
      {"access denied", SIZE_MAX, 5, 0x85, ""},
  };
  for (const auto& c : cases) {
    MachineSetup setup;
    // Room and error are set apart from each other: the failing case has unlimited room, so its
    // failure comes from the error code alone. With no room the write still succeeds, with AX = 0
    // and CF clear, and must not be marked failed.
    setup.output_room = c.room;
    setup.output_error = c.error;
    const RunResult run = run_probe("write_reports", setup);
    ASSERT_TRUE(run.exited) << c.why << ": " << run.fault;
    EXPECT_EQ(run.status, c.status) << c.why;
    EXPECT_EQ(run.standard_output, c.output) << c.why;
    // A write is logged once even when it took no bytes or failed, with the full count the program
    // asked for.
    ASSERT_EQ(run.writes.size(), 1u) << c.why;
    EXPECT_EQ(run.writes[0].asked, 10) << c.why;
    EXPECT_EQ(run.writes[0].failed, c.error != 0) << c.why;
  }
}

TEST(Machine, HandsOverTheListOfLists) {
  MachineSetup setup;
  // 0080:0026 is linear 826h, so offset 66h from the list is 88Ch. The word before the list is
  // reached with offset FFFEh: 26h + FFFEh wraps to 24h within the segment, linear 824h.
  setup.list_of_lists = census::make_far_ptr(0x0080, 0x0026);
  setup.memory[0x824] = 0x6F;  // the first block's word, just before the list
  setup.memory[0x826] = 0x11;
  setup.memory[0x88C] = 0x9F;  // the upper-memory word at 66h
  EXPECT_EQ(byte_read("list_of_lists", 0xFFFE, setup), 0x6F);
  EXPECT_EQ(byte_read("list_of_lists", 0, setup), 0x11);
  EXPECT_EQ(byte_read("list_of_lists", 0x66, setup), 0x9F);
}

TEST(Machine, LaysOutTheEnvironmentBlock) {
  MachineSetup entries;
  // "A=1" and its NUL take offsets 0 to 3, "KVR DS=67" takes 4 to 12 with its NUL at 13, and the
  // list's closing NUL is at 14.
  entries.environment = emu8086::EnvironmentBlock::from_entries({"A=1", "KVR DS=67"});
  EXPECT_EQ(byte_read("environment_byte", 0, entries), 'A');
  EXPECT_EQ(byte_read("environment_byte", 3, entries), 0);
  EXPECT_EQ(byte_read("environment_byte", 4, entries), 'K');
  EXPECT_EQ(byte_read("environment_byte", 13, entries), 0);
  EXPECT_EQ(byte_read("environment_byte", 14, entries), 0) << "the empty entry that ends the list";

  MachineSetup full;
  // 10000h bytes is the largest block accepted. It must arrive as given, its last byte included,
  // with no terminator put over it.
  std::vector<uint8_t> bytes(0x10000, 'A');
  bytes[0xFFFF] = 'Z';
  full.environment = emu8086::EnvironmentBlock::from_bytes(bytes);
  EXPECT_EQ(byte_read("environment_byte", 0, full), 'A');
  EXPECT_EQ(byte_read("environment_byte", 0xFFFF, full), 'Z') << "a block of 64 KiB with no terminator";
}

TEST(Machine, StartsWithJunkInTheRegisters) {
  std::vector<uint8_t> statuses;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    MachineSetup setup;
    setup.junk_seed = seed;
    const RunResult run = run_probe("register_junk", setup);
    ASSERT_TRUE(run.exited) << run.fault;
    statuses.push_back(run.status);
  }
  // std::unique drops only neighbouring duplicates, hence the sort. At least five different values
  // in eight runs are asked for, not eight, since one-byte results from different seeds may
  // coincide.
  std::sort(statuses.begin(), statuses.end());
  EXPECT_GT(std::unique(statuses.begin(), statuses.end()) - statuses.begin(), 4);
}

TEST(Machine, TopSixtyFourKibMirrorsTheBottom) {
  MachineSetup setup;
  // Linear 100198h, which is FFFF:01A8, must read the byte placed here at 198h.
  setup.memory[0x198] = 0x5A;
  const RunResult run = run_probe("wrap_at_megabyte", setup);
  EXPECT_TRUE(run.exited) << run.fault;
  EXPECT_EQ(run.status, 0x5A);
}

// Each probe commits one fault; the message must name it and show where.
TEST(Machine, CatchesEveryFault) {
  // Each message is a piece to be found in the fault text, so a change of wording in the machine
  // must be made here too. The operand-size and address-size prefixes are expected under 60h-6Fh
  // because they are the bytes 66h and 67h. The write that passes FFFFh starts at FFF8h and would
  // end at FFF8h + 15 = 10007h.
  const struct {
    const char* probe;
    const char* message;
  } cases[] = {
      {"other_interrupt", "interrupt 10h"},
      {"other_dos_function", "interrupt 21h with AX=02"},
      {"divide_error", "interrupt 00h"},
      {"movzx", "0Fh opcode"},
      {"pusha", "opcode 60h-6Fh"},
      {"operand_size_prefix", "opcode 60h-6Fh"},
      {"address_size_prefix", "opcode 60h-6Fh"},
      {"shift_immediate", "C0h/C1h"},
      {"fpu_escape", "FPU escape"},
      {"salc", "SALC"},
      {"undefined_group_member", "group FEh"},
      {"rep_with_segment_override", "REP together with a segment override"},
      {"rep_on_non_string", "no string instruction"},
      {"word_at_FFFF", "word access whose bytes pass offset FFFFh"},
      {"displacement_to_FFFF", "word access whose bytes pass offset FFFFh"},
      {"lodsw_at_FFFF", "word access whose bytes pass offset FFFFh"},
      {"stosw_at_FFFF", "word access whose bytes pass offset FFFFh"},
      {"les_at_FFFE", "word access whose bytes pass offset FFFFh"},
      {"push_at_FFFF", "stack word whose bytes pass offset FFFFh"},
      {"write_outside_segment", "write to linear 70000h"},
      {"hook_vector", "(the vector table)"},
      {"write_through_wrap", "(the vector table)"},
      {"endless_loop", "no exit within 100000 instructions"},
      {"cli", "CLI"},
      {"popf_clears_interrupts", "interrupts disabled"},
      {"far_jump_away", "code outside the program's segment at 0000:0400"},
      {"lock_prefix", "LOCK prefix"},
      {"opcode_82", "opcode 82h"},
      {"mov_to_cs", "MOV to CS"},
      {"lea_register_form", "LEA/LES/LDS with a register operand"},
      {"port_io", "port I/O"},
      {"hlt", "HLT"},
      {"breakpoint", "interrupt 03h"},
      {"write_to_handle_3", "function 40h on handle 3"},
      {"write_from_another_segment", "a buffer of 4 bytes at 1000:0000, outside the program's segment"},
      {"write_past_FFFF", "a buffer of 16 bytes at 8FFF:FFF8 that passes offset FFFFh"},
      {"list_of_lists", "function 52h is offered only with a list of lists"},
      {"write_forever", "past 64 MiB written in all"},
      {"pop_at_FFFF", "stack word whose bytes pass offset FFFFh"},
      {"movsw_to_FFFF", "word access whose bytes pass offset FFFFh"},
      {"cmpsw_at_FFFF", "word access whose bytes pass offset FFFFh"},
      {"scasw_at_FFFF", "word access whose bytes pass offset FFFFh"},
      {"direct_word_at_FFFF", "word access whose bytes pass offset FFFFh"},
      {"far_call_through_FFFE", "word access whose bytes pass offset FFFFh"},
  };
  for (const auto& c : cases) {
    // The default setup matters: it gives no list of lists, so the same list_of_lists probe that
    // succeeds in HandsOverTheListOfLists must fault here.
    const RunResult run = run_probe(c.probe);
    // int{} makes the status print as a number; a uint8_t would be streamed as a character.
    EXPECT_FALSE(run.exited) << c.probe << " exited with " << int{run.status};
    EXPECT_NE(run.fault.find(c.message), std::string::npos) << c.probe << ": " << run.fault;
    EXPECT_NE(run.fault.find(" at "), std::string::npos) << c.probe << " does not say where: " << run.fault;
    EXPECT_NE(run.fault.find(" ["), std::string::npos) << c.probe << " shows no bytes: " << run.fault;
  }
}

// Each iteration of a REP string instruction runs the code hook once, and
// the instruction runs it once more when it finds CX at 0; the instruction
// counts say so (REP_COUNTING_NOTE).
TEST(Machine, CountsEachRepIterationAsAnInstruction) {
  MachineSetup setup;
  setup.environment = emu8086::EnvironmentBlock::none();
  std::vector<uint64_t> counts;
  // With CX = n the hook runs n + 1 times: 1, 2 and 11 times here. The rest of the probe costs the
  // same in each run and drops out of the differences, leaving 1 and 9.
  for (uint16_t iterations : {uint16_t{0}, uint16_t{1}, uint16_t{10}}) {
    std::vector<uint8_t> program = probe("rep_iterations");
    program[program.size() - 2] = static_cast<uint8_t>(iterations);
    program[program.size() - 1] = static_cast<uint8_t>(iterations >> 8);
    // run_program is called directly, so the limit of run_probe does not apply and a short one is
    // set here.
    setup.instruction_limit = 1000;
    const RunResult run = emu8086::run_program(program, setup);
    ASSERT_TRUE(run.exited) << run.fault;
    counts.push_back(run.instructions);
  }
  EXPECT_EQ(counts[1] - counts[0], 1u);
  EXPECT_EQ(counts[2] - counts[1], 9u);
}

TEST(Machine, RejectsAnEnvironmentBlockPastItsSegment) {
  // One byte over 64 KiB. The exception comes while the block is being built, before any machine
  // is started.
  EXPECT_THROW(emu8086::EnvironmentBlock::from_bytes(std::vector<uint8_t>(0x10001, 'A')), std::invalid_argument);
}

}  // namespace
