// CENSUS.COM against the C++ census on one machine.
//
// The program runs on the emulated 8086 (machine.h); the C++ core's
// run_census reads the same megabyte, as the program found it at its first
// instruction, through platform::RealModeMemory, and the same environment
// block through platform::EnvironmentBlock, whose segment it takes from
// PSP:2Ch (0: no block).  The two agree when the program exited cleanly with
// the core's status.
//
// A chain may lead into the program's own segment, whose stack and data the
// program changes as it runs; where the statuses differ and the core's walk
// read such a byte, the machine proves nothing either way, and the
// comparison says so (overlaps_program_writes) instead of blaming either.
#ifndef CENSUS_TESTS_EMU8086_COMPARISON_H
#define CENSUS_TESTS_EMU8086_COMPARISON_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/emu8086/machine.h"

namespace emu8086 {

struct Comparison {
  RunResult run;
  uint8_t core_status = 0;
  bool overlaps_program_writes = false;
  std::string failure;  // the fault or the mismatch; empty when they agree
};

// The vector the C++ census selects from an environment block.
uint16_t vector_selected_by(const EnvironmentBlock& block);

// The status the C++ census gives for a megabyte laid out by the machine.
uint8_t core_census_status(const std::vector<uint8_t>& megabyte);

Comparison compare_with_core(const std::vector<uint8_t>& program, const MachineSetup& setup);

}  // namespace emu8086

#endif
