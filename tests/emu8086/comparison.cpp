#include "tests/emu8086/comparison.h"

#include "census/census.h"
#include "census/service_vector.h"
#include "platform/environment_block.h"
#include "tools/image/byte_reads.h"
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

// Real-mode memory that notes whether any read touched a byte the program
// changed in its own segment.
class WatchedMemory : public census_image::ByteReads<WatchedMemory> {
 public:
  WatchedMemory(platform::RealModeMemory memory, const std::vector<bool>& changed) : memory_(memory), changed_(changed) {}

  uint8_t read_byte(census::FarPtr at) const {
    const uint32_t linear = census::linear_address(at) % MEGABYTE;
    if (linear >= PROGRAM_AREA && linear < PROGRAM_AREA + SEGMENT_SIZE && changed_[linear - PROGRAM_AREA]) {
      touched_ = true;
    }
    return memory_.read_byte(at);
  }
  bool touched() const { return touched_; }

 private:
  platform::RealModeMemory memory_;
  const std::vector<bool>& changed_;
  mutable bool touched_ = false;
};

template <typename Memory>
uint8_t census_status_over(const platform::RealModeMemory& memory, const Memory& walked) {
  MachineBlock::memory = &memory;
  MachineBlock::segment = memory.read_word(census::make_far_ptr(PROGRAM_SEGMENT, 0x2C));
  const uint8_t status = census::run_census(platform::EnvironmentBlock<MachineBlock>(), walked);
  MachineBlock::memory = nullptr;
  return status;
}

bool walk_reads_program_writes(const RunResult& run) {
  std::vector<bool> changed(SEGMENT_SIZE);
  for (uint32_t i = 0; i < SEGMENT_SIZE; ++i) {
    changed[i] = run.memory_at_start[PROGRAM_AREA + i] != run.program_segment_at_exit[i];
  }
  const census_image::AddressSpace space(run.memory_at_start);
  const platform::RealModeMemory memory = space.memory();
  const WatchedMemory watched(memory, changed);
  census_status_over(memory, watched);
  return watched.touched();
}

// The block being built, as the DOS lookup reads it.
struct GivenBlock {
  static const EnvironmentBlock* block;
  static bool present() { return block->present; }
  static uint8_t byte_at(uint16_t offset) { return offset < block->bytes.size() ? block->bytes[offset] : 0; }
};
const EnvironmentBlock* GivenBlock::block = nullptr;

}  // namespace

uint16_t vector_selected_by(const EnvironmentBlock& block) {
  GivenBlock::block = &block;
  const uint16_t number = census::select_service_vector(platform::EnvironmentBlock<GivenBlock>());
  GivenBlock::block = nullptr;
  return number;
}

uint8_t core_census_status(const std::vector<uint8_t>& megabyte) {
  const census_image::AddressSpace space(megabyte);
  const platform::RealModeMemory memory = space.memory();
  return census_status_over(memory, memory);
}

Comparison compare_with_core(const std::vector<uint8_t>& program, const MachineSetup& setup) {
  Comparison out;
  out.run = run_program(program, setup);
  if (!out.run.exited) {
    out.failure = out.run.fault;
    return out;
  }
  out.core_status = core_census_status(out.run.memory_at_start);
  if (out.core_status == out.run.status) return out;
  out.failure = "CENSUS.COM exits with " + std::to_string(out.run.status) + ", the C++ census with " +
                std::to_string(out.core_status);
  if (walk_reads_program_writes(out.run)) {
    out.overlaps_program_writes = true;
    out.failure += " (but the chain runs through bytes that the program itself changed)";
  }
  return out;
}

}  // namespace emu8086
