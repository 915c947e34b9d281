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
//                        environment's segment at 2Ch or 0, the command
//                        tail at 80h) and the program at 100h
// The rest of both segments holds junk, as DOS promises no zeroed memory.
// Callers keep their own data (driver headers) below HARNESS_AREA so that
// the program's stack cannot reach it.  The two segments sit at the top of
// conventional memory as DOS would place them, each in a memory block of
// its own: the paragraph before each (ENVIRONMENT_SEGMENT - 1, PROGRAM_SEGMENT
// - 1) is left to the caller for its memory control block, and the program's
// block ends at TOP_OF_MEMORY, the paragraph where DOS keeps the link to
// upper memory.  The harness writes no control block itself, so that junk
// never forms a block the caller did not build.
//
// The program starts as DOS starts a .COM (CS = DS = ES = SS = the PSP's
// segment, SP = FFFEh over a zero word, as DOSBox sets it whatever the
// block's size, or with EntryStack::block_end as FreeDOS sets it: at the
// block's end, over a zero word and below it the loader's own frame of 24
// bytes, which the loader writes into the program's image where that ends
// there; IP = 100h, IF set), but with the
// direction flag set and junk in AX, BX, CX, DX, SI, DI, BP and in the other
// flags, as a real parent may leave them.  It runs until INT 21h with
// AH = 4Ch.  The run fails, and says what and where (CS:IP, bytes,
// disassembly), on:
//   - any other interrupt or exception, or INT 21h with a function it does
//     not offer; it offers only these, each checked:
//       40h  write, on handle 1 (standard output) or 2 (standard error),
//            from a buffer inside the program's segment that does not pass
//            offset FFFFh; the bytes are captured (64 MiB in all at most),
//            and handle 1 can be made to fill up (a full disk) or fail;
//       4Ch  exit, with the status in AL;
//       52h  the list of lists in ES:BX, when the caller gives one;
//   - an instruction outside the 8086's documented opcode map (0Fh, 60h-6Fh,
//     C0h/C1h/C8h/C9h, D6h, F1h, the FPU escapes, undefined group members,
//     register forms of LEA/LES/LDS and of far CALL/JMP), a LOCK prefix, a
//     REP prefix on anything but a string instruction or together with a
//     segment override;
//   - HLT, port I/O, or a cleared interrupt flag: none has a place in a
//     program that only reads memory;
//   - a word or double word access, string instructions' and the stack's
//     included, whose bytes would pass offset FFFFh of their segment (an
//     8086 wraps there, a 386 faults);
//   - a write outside the program's own segment or at or past the top of
//     its block (the paragraph at PSP:0002, MachineSetup::top_of_memory),
//     or any change to the interrupt vector table;
//   - code running outside the program's segment;
//   - no exit within the instruction bound.
// With MachineSetup::disk the machine is also a DOS with one drive of
// files, for KVRDUMP.COM (DiskSetup below says which functions it offers
// then, and what it checks); without it those functions fail the run.
#ifndef CENSUS_TESTS_EMU8086_MACHINE_H
#define CENSUS_TESTS_EMU8086_MACHINE_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "census/far_ptr.h"

namespace emu8086 {

constexpr uint32_t MEGABYTE = 0x100000;
constexpr uint16_t ENVIRONMENT_SEGMENT = 0x7FFE;
constexpr uint16_t PROGRAM_SEGMENT = 0x8FFF;
constexpr uint16_t TOP_OF_MEMORY = 0x9FFF;
// Linear addresses from here up to TOP_OF_MEMORY belong to the harness
// (but for the program's control block at PROGRAM_SEGMENT - 1).
constexpr uint32_t HARNESS_AREA = uint32_t{ENVIRONMENT_SEGMENT} << 4;
constexpr uint32_t PROGRAM_AREA = uint32_t{PROGRAM_SEGMENT} << 4;
constexpr uint32_t SEGMENT_SIZE = 0x10000;
constexpr size_t LARGEST_PROGRAM = SEGMENT_SIZE - 0x100 - 2;
constexpr size_t LONGEST_COMMAND_TAIL = 126;  // PSP:81h up to the CR at FFh
constexpr uint16_t STANDARD_OUTPUT = 1;
constexpr uint16_t STANDARD_ERROR = 2;

// The block whose segment the PSP names at 2Ch.
struct EnvironmentBlock {
  bool present = false;
  std::vector<uint8_t> bytes;  // from offset 0, at most 64 KiB; junk follows

  static EnvironmentBlock none() { return {}; }
  // NUL-terminated entries, then the empty one that ends the list.
  static EnvironmentBlock from_entries(const std::vector<std::string>& entries);
  static EnvironmentBlock from_bytes(std::vector<uint8_t> bytes);
};

// Where SP points at the program's first instruction.
enum class EntryStack {
  segment_end,  // FFFEh whatever the block (DOSBox)
  block_end,    // the block's last word, or FFFEh in a block of 64 KiB or
                // more; 24 bytes of junk written below it (FreeDOS)
};

// One drive's files, named as the program names them (upper case, the path
// as given: no folder is resolved), for INT 21h functions 25h (INT 23h and
// 24h only, kept by the machine, not in the vector table, as DOS keeps them
// and puts them back at the exit), 30h (DOS 5), 3Ch create, 3Dh open, 3Eh
// close, 40h write (to a file from anywhere in the megabyte and above it),
// 41h delete, 42h seek, 4400h device information, 56h rename (refused onto
// a name that exists, as DOS refuses it), 5700h date and time (one stamp
// per file, set when it is created) and 60h true name ("C:\" and the name
// when it names no drive).
struct DiskSetup {
  std::map<std::string, std::vector<uint8_t>> files;  // the files at the start
  size_t room = SIZE_MAX;  // bytes the files may hold in all; a write past it is short
  // Standard output redirected into this file (created empty, or appended
  // to when it exists): handle 1 is then a file, as after `> NAME`.
  std::optional<std::string> standard_output_file;
  // Ctrl-C: at the program's nth write to a file (from 0), DOS calls the
  // program's INT 23h handler instead, with a frame on its stack whose
  // IRET runs the write again; a program that set none fails the run.
  std::optional<unsigned> break_at_write;
};

struct MachineSetup {
  std::vector<uint8_t> memory = std::vector<uint8_t>(MEGABYTE, 0);  // byte i at linear i
  EnvironmentBlock environment;
  uint64_t junk_seed = 1;  // the registers' and the free memory's junk
  uint64_t instruction_limit = 20000000;
  // The text DOS leaves at PSP:81h (its length at 80h, a CR after it).
  std::string command_tail;
  // What INT 21h function 52h returns in ES:BX; without it the function
  // fails the run.
  std::optional<census::FarPtr> list_of_lists;
  // Standard output takes this many bytes in all; a write past them writes
  // what still fits and says so in AX with CF clear, as DOS does when the
  // disk of a redirected output fills up.
  size_t output_room = SIZE_MAX;
  // Nonzero: every write to standard output fails, CF set and AX = this.
  uint16_t output_error = 0;
  // The paragraph past the program's block, at PSP:0002: a block smaller
  // than the segment (as `LH` into a small upper memory block gives) ends
  // below it.  SP still starts at FFFEh, as DOSBox sets it whatever the
  // block's size.
  uint16_t top_of_memory = TOP_OF_MEMORY;
  EntryStack entry_stack = EntryStack::segment_end;
  std::optional<DiskSetup> disk;
};

// FreeDOS's loader's frame below the program's first SP, and the word at it.
constexpr uint16_t LOADER_FRAME_BYTES = 24;

// The SP the program starts with on `setup`.
uint16_t entry_sp(const MachineSetup& setup);

// One call of INT 21h function 40h, as the program made it.
struct DosWrite {
  uint16_t handle = 0;
  uint16_t asked = 0;    // CX
  uint16_t written = 0;  // AX on return, when it did not fail
  bool failed = false;   // returned with CF set
};

struct RunResult {
  bool exited = false;  // by INT 21h AH=4Ch, with no fault before
  uint8_t status = 0;   // AL at the exit
  uint64_t instructions = 0;
  std::string fault;    // what went wrong, and where; empty when exited
  std::string standard_output;  // every byte handle 1 took, in order
  std::string standard_error;   // the same for handle 2
  std::vector<DosWrite> writes;
  // The megabyte as the program found it at its first instruction (after a
  // fault, a refused write outside the program's segment may show in it).
  std::vector<uint8_t> memory_at_start;
  // The program's own segment (PSP and all) as the program left it.
  std::vector<uint8_t> program_segment_at_exit;
  // With a disk, its files at the exit.
  std::map<std::string, std::vector<uint8_t>> files;
};

std::vector<uint8_t> read_program(const std::string& path);

RunResult run_program(const std::vector<uint8_t>& program, const MachineSetup& setup);

// What the code hook does with a REP string instruction, for reports.
extern const char* const REP_COUNTING_NOTE;

}  // namespace emu8086

#endif
