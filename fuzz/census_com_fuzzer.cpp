// CENSUS.COM on an emulated 8086 against the C++ census, on machines made
// from the input.
//
// Input: one byte of flags (bit 0: no environment block), a little-endian
// word L, L bytes laid out from offset 0 of the environment block (the rest
// of its segment is the harness's junk, so a block need not end), then the
// contents of memory, repeated to fill the megabyte, so that links land on
// bytes of the input wherever they point and chains loop through aliases.
// Every fault of the program (a non-8086 instruction, a word at FFFFh, a
// write outside its segment, no exit...) and every status that differs from
// the core's aborts, except where the chain runs through bytes the program
// changed in its own segment, which proves nothing either way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "tests/emu8086/comparison.h"

namespace {

emu8086::MachineSetup machine_from(const uint8_t* data, size_t size) {
  emu8086::MachineSetup setup;
  setup.instruction_limit = 5000000;
  const bool no_block = data[0] & 1;
  size_t length = static_cast<size_t>(data[1] | data[2] << 8);
  data += 3;
  size -= 3;
  if (length > size) length = size;
  setup.environment = no_block ? emu8086::EnvironmentBlock::none()
                               : emu8086::EnvironmentBlock::from_bytes(std::vector<uint8_t>(data, data + length));
  data += length;
  size -= length;
  if (size > 0) {
    size_t filled = size < setup.memory.size() ? size : setup.memory.size();
    memcpy(setup.memory.data(), data, filled);
    for (; filled < setup.memory.size(); filled *= 2) {
      memcpy(setup.memory.data() + filled, setup.memory.data(),
             filled < setup.memory.size() - filled ? filled : setup.memory.size() - filled);
    }
  }
  return setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const std::vector<uint8_t> program = emu8086::read_program(CENSUS_COM_UNDER_TEST);
  const emu8086::Comparison comparison = emu8086::compare_with_core(program, machine_from(data, size));
  if (comparison.failure.empty() || comparison.overlaps_program_writes) return 0;
  fprintf(stderr, "census_com_fuzzer: %s\n", comparison.failure.c_str());
  abort();
}
