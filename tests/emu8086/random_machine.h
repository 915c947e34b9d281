// Random machines for CENSUS.COM: a chain of random length at random
// addresses (near the end of a segment in a good share of cases) hung on the
// vector the environment selects, ending in every way a chain can end (no
// driver, 0000:0000, a loop back to any of its handlers, a loop through an
// alias, a spoiled signature), and an environment with random "KVR DS"
// texts among other entries, or no block at all, or (rarely, as it takes
// long) a block filled to near the segment's end whose last value may run
// up to offset FFFFh with no terminator.
//
// Random DOS machines for KVRLIST.COM add a random arena (dos_arena.h):
// blocks of every owner (free, DOS, programs named in their blocks or only
// by their environments' paths, memory of a program in a block of its own,
// 0040h without a PSP), upper memory behind the 'Z' with the link state off
// or linked through 'M' blocks, now and then a damaged block; headers also
// in upper memory; the vector now and then as the command tail's operand;
// and chains that may also end at a signature one byte early or late.
//
// Each machine is a function of its seed alone, so a failure is repeated
// from the seed that its message prints.
#ifndef CENSUS_TESTS_EMU8086_RANDOM_MACHINE_H
#define CENSUS_TESTS_EMU8086_RANDOM_MACHINE_H

#include <stdint.h>

#include <optional>
#include <string>

#include "tests/emu8086/dos_arena.h"
#include "tests/emu8086/machine.h"

namespace emu8086 {

struct RandomMachine {
  MachineSetup setup;
  std::string description;  // the environment, the chain and how it ends
};

RandomMachine random_machine(uint64_t seed);

struct RandomDosMachine {
  MachineSetup setup;
  uint16_t vector = 0x66;  // the one the listing is of
  std::optional<DosArena> arena;
  std::string description;
};

RandomDosMachine random_dos_machine(uint64_t seed);

// The seed of machine `index` of a set started from `base`.
uint64_t machine_seed(uint64_t base, uint64_t index);

}  // namespace emu8086

#endif
