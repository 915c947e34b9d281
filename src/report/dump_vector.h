// The vector the dump's own machine would have counted: `KVR DS` in the
// environment DOS gave the program that took the dump (KVRDUMP: the block
// its PSP owns, named KVRDUMP) or, without one, in the shell's (the last
// block that COMMAND owns, the shell the dump was taken from).  The census
// on that machine read the same environment, so a report that lists
// another vector says so (report_model.h: DumpVector); the census itself
// keeps its own rule, the environment it runs in.
#ifndef CENSUS_REPORT_DUMP_VECTOR_H
#define CENSUS_REPORT_DUMP_VECTOR_H

#include <stdint.h>
#include <string.h>

#include "census/service_vector.h"
#include "report/arena_walk.h"
#include "report/memory_reads.h"
#include "report/owners.h"
#include "report/report_model.h"

namespace census_report {

namespace detail {

// An environment's text in the memory: up to its segment's end or `limit`.
template <typename Memory>
class MemoryText {
 public:
  MemoryText() = default;
  MemoryText(const Memory* memory, uint16_t segment, uint16_t offset, uint16_t limit)
      : memory_(memory), segment_(segment), offset_(offset), limit_(limit) {}
  uint8_t peek() const {
    if (memory_ == nullptr || offset_ >= limit_) return 0;
    const FarPtr at = census::make_far_ptr(segment_, offset_);
    if (!census::detail::holds(*memory_, at, 1)) return 0;
    return memory_->read_byte(at);
  }
  void advance() { ++offset_; }
  uint16_t offset() const { return offset_; }

 private:
  const Memory* memory_ = nullptr;
  uint16_t segment_ = 0;
  uint16_t offset_ = 0;
  uint16_t limit_ = 0;
};

// `KVR DS` in the environment at `segment` of `size` paragraphs, read as
// the census reads it.
template <typename Memory>
bool vector_in_environment(const Memory& memory, uint16_t segment, uint16_t size, census::ParsedVector& parsed) {
  const uint32_t bytes = uint32_t{size} * 16;
  const uint16_t limit = static_cast<uint16_t>(bytes < ENVIRONMENT_LIMIT ? bytes : ENVIRONMENT_LIMIT);
  MemoryText<Memory> entry(&memory, segment, 0, limit);
  while (entry.peek() != 0) {
    MemoryText<Memory> candidate = entry;
    if (census::match_vector_entry(candidate)) {
      parsed = census::parse_vector_value(candidate);
      return true;
    }
    while (entry.peek() != 0) entry.advance();
    if (entry.offset() >= limit) return false;
    entry.advance();
  }
  return false;
}

}  // namespace detail

template <typename Memory>
DumpVector find_dump_vector(const Memory& memory, Owners<Memory>& owners) {
  uint16_t dumper = 0, shell = 0;
  owners.each_block([&](const ArenaBlock& block) {
    if (block.owner != static_cast<uint16_t>(block.paragraph + 1)) return;
    char name[15];
    if (!detail::read_name(memory, block.paragraph, detail::BLOCK_NAME, name)) return;
    if (strcmp(name, "KVRDUMP") == 0) dumper = block.owner;
    if (strcmp(name, "COMMAND") == 0) shell = block.owner;
  });
  DumpVector found;
  for (const uint16_t psp : {dumper, shell}) {
    if (psp == 0) continue;
    const uint16_t environment = detail::far_word(memory, psp, detail::PSP_ENVIRONMENT);
    if (environment == 0) continue;
    const ArenaBlock* block = owners.block_at_linear(uint32_t{environment} * 16);
    if (block == nullptr || block->paragraph + 1u != environment || block->owner != psp) continue;
    found.source = psp == dumper ? DumpVector::DUMPER : DumpVector::SHELL;
    census::ParsedVector parsed{false, 0};
    if (detail::vector_in_environment(memory, environment, block->size, parsed) && parsed.has_number) {
      found.has_number = true;
      found.number = parsed.number;
    }
    return found;
  }
  return found;
}

}  // namespace census_report

#endif
