#include "tests/emu8086/comparison.h"

#include "census/census.h"
#include "platform/environment_block.h"
#include "tools/image/image_builder.h"

namespace emu8086 {

namespace {

// The block as the core's DOS lookup sees it: the segment that PSP:2Ch
// names, read through the same real-mode memory as the walk.  The lookup
// names its block by type, so the machine being compared is held here for
// the length of one core run.
struct MachineBlock {
  static const platform::RealModeMemory* memory;
  static uint16_t segment;
  static bool present() { return segment != 0; }
  static uint8_t byte_at(uint16_t offset) { return memory->read_byte(census::make_far_ptr(segment, offset)); }
};
const platform::RealModeMemory* MachineBlock::memory = nullptr;
uint16_t MachineBlock::segment = 0;

}  // namespace

uint8_t core_census_status(const std::vector<uint8_t>& megabyte) {
  const census_image::AddressSpace space(megabyte);
  const platform::RealModeMemory memory = space.memory();
  MachineBlock::memory = &memory;
  MachineBlock::segment = memory.read_word(census::make_far_ptr(PROGRAM_SEGMENT, 0x2C));
  const uint8_t status = census::run_census(platform::EnvironmentBlock<MachineBlock>(), memory);
  MachineBlock::memory = nullptr;
  return status;
}

Comparison compare_with_core(const std::vector<uint8_t>& program, const MachineSetup& setup) {
  Comparison out;
  out.run = run_program(program, setup);
  if (!out.run.exited) {
    out.failure = out.run.fault;
    return out;
  }
  out.core_status = core_census_status(out.run.memory_at_start);
  if (out.core_status != out.run.status) {
    out.failure = "CENSUS.COM exits with " + std::to_string(out.run.status) + ", the C++ census with " +
                  std::to_string(out.core_status);
  }
  return out;
}

}  // namespace emu8086
