// An emulated 8086 under MS-DOS, just enough of it to run one .COM program
// from its first instruction to its exit, and to tell whether it kept to
// what an 8086 and DOS allow.
//
// Every run starts a fresh unicorn machine (x86, 16-bit) with 1 MiB + 64 KiB
// of address space: the host buffer of 1 MiB is mapped at linear 0 and its
// first 64 KiB again at linear 100000h, so FFFF:0010 and up reads and writes
// low memory as an 8086's twenty address lines do.  The caller's memory image
// fills the megabyte; the harness then lays out, over it:
//   ENVIRONMENT_SEGMENT  the environment block (64 KiB), when there is one
//   PROGRAM_SEGMENT      the PSP (INT 20h at 0, top of memory at 2, the
//                        environment's segment at 2Ch or 0, an empty command
//                        tail at 80h) and the program at 100h
// The rest of both segments holds junk, as DOS promises no zeroed memory.
// Callers keep their own data (driver headers) below ENVIRONMENT_SEGMENT so
// that the program's stack cannot reach it.
//
// The program starts as DOS starts a .COM (CS = DS = ES = SS = the PSP's
// segment, SP = FFFEh over a zero word, IP = 100h, IF set), but with the
// direction flag set and junk in AX, BX, CX, DX, SI, DI, BP and in the other
// flags, as a real parent may leave them.  It runs until INT 21h with
// AH = 4Ch.  The run fails, and says what and where (CS:IP, bytes,
// disassembly), on:
//   - any other interrupt or exception, or INT 21h with another function;
//   - an instruction outside the 8086's documented opcode map (0Fh, 60h-6Fh,
//     C0h/C1h/C8h/C9h, D6h, F1h, the FPU escapes, undefined group members,
//     register forms of LEA/LES/LDS and of far CALL/JMP), a LOCK prefix, a
//     REP prefix on anything but a string instruction or together with a
//     segment override;
//   - HLT, port I/O, or a cleared interrupt flag: none has a place in a
//     program that only reads memory;
//   - a word or double word access, the stack's included, whose bytes would
//     pass offset FFFFh of their segment (an 8086 wraps there, a 386 faults);
//   - a write outside the program's own segment, or any change to the
//     interrupt vector table;
//   - code running outside the program's segment;
//   - no exit within the instruction bound.
#ifndef CENSUS_TESTS_EMU8086_MACHINE_H
#define CENSUS_TESTS_EMU8086_MACHINE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace emu8086 {

constexpr uint32_t MEGABYTE = 0x100000;
constexpr uint16_t ENVIRONMENT_SEGMENT = 0x8000;
constexpr uint16_t PROGRAM_SEGMENT = 0x9000;
constexpr uint16_t TOP_OF_MEMORY = 0xA000;
// Linear addresses from here up to TOP_OF_MEMORY belong to the harness.
constexpr uint32_t HARNESS_AREA = uint32_t{ENVIRONMENT_SEGMENT} << 4;
constexpr uint32_t PROGRAM_AREA = uint32_t{PROGRAM_SEGMENT} << 4;
constexpr uint32_t SEGMENT_SIZE = 0x10000;
constexpr size_t LARGEST_PROGRAM = SEGMENT_SIZE - 0x100 - 2;

// The block whose segment the PSP names at 2Ch.
struct EnvironmentBlock {
  bool present = false;
  std::vector<uint8_t> bytes;  // from offset 0, at most 64 KiB; junk follows

  static EnvironmentBlock none() { return {}; }
  // NUL-terminated entries, then the empty one that ends the list.
  static EnvironmentBlock from_entries(const std::vector<std::string>& entries);
  static EnvironmentBlock from_bytes(std::vector<uint8_t> bytes);
};

struct MachineSetup {
  std::vector<uint8_t> memory = std::vector<uint8_t>(MEGABYTE, 0);  // byte i at linear i
  EnvironmentBlock environment;
  uint64_t junk_seed = 1;  // the registers' and the free memory's junk
  uint64_t instruction_limit = 20000000;
};

struct RunResult {
  bool exited = false;  // by INT 21h AH=4Ch, with no fault before
  uint8_t status = 0;   // AL at the exit
  uint64_t instructions = 0;
  std::string fault;    // what went wrong, and where; empty when exited
  // The megabyte as the program found it at its first instruction (after a
  // fault, a refused write outside the program's segment may show in it).
  std::vector<uint8_t> memory_at_start;
  // The program's own segment (PSP and all) as the program left it.
  std::vector<uint8_t> program_segment_at_exit;
};

std::vector<uint8_t> read_program(const std::string& path);

RunResult run_program(const std::vector<uint8_t>& program, const MachineSetup& setup);

// What the code hook does with a REP string instruction, for reports.
extern const char* const REP_COUNTING_NOTE;

}  // namespace emu8086

#endif
