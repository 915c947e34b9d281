// The DOS memory of a case for KVRLIST.COM: the list of lists that INT 21h
// function 52h hands over, the memory control blocks, the PSPs and the
// environments that name their owners, as the case states them.
//
// The case lists the blocks in the order a walk of the arena meets them
// (`then`, or `then_at` where the walk goes on elsewhere, into upper memory)
// and, apart from them, blocks no walk reaches (`stray`).  It says what each
// owner is called (`name_owner`), as DOS would show it, so that the owner a
// report gives for a header is checked against the case's own statement
// (`owner_at`), not against another reading of the same bytes.  A damaged
// block (`damaged`) ends the walk: the blocks before it are trusted, none
// after it.
//
// A DOS block may hold sub-blocks (`sub_blocks`), each with the owner the
// case says a header in it has: a CONFIG.SYS driver's "NAME (device)", or
// none (DOS's).  A header at 1 MiB and up is in the HMA.
//
// Everything is written through one map of bytes, so `taken` says exactly
// which bytes the arena holds, for placing headers beside it.
#ifndef CENSUS_TESTS_EMU8086_DOS_ARENA_H
#define CENSUS_TESTS_EMU8086_DOS_ARENA_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "tests/emu8086/machine.h"
#include "tools/image/image_builder.h"

namespace emu8086 {

constexpr uint16_t FREE_OWNER = 0;
constexpr uint16_t DOS_OWNER = 8;
constexpr uint16_t NO_UPPER_MEMORY = 0xFFFF;
// Where DOSBox keeps its list of lists (linear 00826h).
constexpr census::FarPtr DOSBOX_LIST_OF_LISTS = census::make_far_ptr(0x0080, 0x0026);

// The bytes an environment block holds: its strings, the empty one that ends
// them, then the count word 1 and the program's path (none when `path` is
// empty), as DOS 3 and later build it.
std::string environment_bytes(const std::vector<std::string>& entries, const std::string& path);

// A sub-block of a DOS block: its type, whether its data word names itself
// (DR-DOS) or the paragraph behind it, its size, its name (NUL-padded to 8
// bytes unless it is 8 long) and the owner the case says a header in it
// has ("" for DOS's own).
struct SubBlockSpec {
  char type;
  bool data_at_itself;
  uint16_t size;
  std::string name;
  std::string owner;
};

class DosArena {
 public:
  enum class Damage { NONE, NOT_A_BLOCK, SIZE };

  // The list of lists at `list_of_lists`; its upper-memory word is `upper`.
  // The first-block word names the first block that `then` lays out.  The
  // NUL device's header lies at `nul_header` in the list (DOS 2 keeps it at
  // 17h, DOS 3.0 at 28h, later DOSes at 22h).
  DosArena(census::FarPtr list_of_lists, uint16_t first, uint16_t upper, uint16_t nul_header = 0x22);

  // A block of the walk, right behind the previous one (the first at `first`).
  DosArena& then(char type, uint16_t owner, uint16_t size, const std::string& name = "");
  // A block of the walk at `paragraph`, where the walk goes on elsewhere.
  DosArena& then_at(uint16_t paragraph, char type, uint16_t owner, uint16_t size, const std::string& name = "");
  // A block that no walk of the arena reaches.
  DosArena& stray(uint16_t paragraph, char type, uint16_t owner, uint16_t size, const std::string& name = "");
  // The block the walk stops at, at `paragraph`: its type is `type` (no 'M'
  // or 'Z' for NOT_A_BLOCK) and its size `size` (one that runs past
  // paragraph FFFFh for SIZE).
  DosArena& damaged(uint16_t paragraph, Damage damage, uint8_t type, uint16_t size);

  // Sub-blocks laid out from paragraph `parent` + 1 on, one behind the
  // other; `trusted` says whether the case's owners apply (else every
  // header in the parent is DOS's).
  DosArena& sub_blocks(uint16_t parent, const std::vector<SubBlockSpec>& subs, bool trusted = true);

  // A PSP at `segment` (INT 20h at 0, its environment's segment at 2Ch).
  DosArena& psp(uint16_t segment, uint16_t environment);
  DosArena& bytes(uint32_t linear, const std::string& bytes);
  // What a report calls the program whose PSP is `owner`.
  DosArena& name_owner(uint16_t owner, const std::string& name);

  // The paragraph right behind the last block laid out.
  uint16_t next_paragraph() const { return next_; }
  census::FarPtr list_of_lists() const { return list_of_lists_; }

  void write(census_image::ImageBuilder& image) const;
  const std::map<uint32_t, uint8_t>& taken() const { return bytes_; }

  // The owner a report shows for a header at `linear`: `-` outside every
  // trusted block.
  std::string owner_at(uint32_t linear) const;
  // The report's arena line for the case, "" for a sound arena.
  std::string damage_line() const;
  std::string describe() const;

 private:
  struct Block {
    uint16_t paragraph;
    uint16_t owner;
    uint16_t size;
  };
  struct Device {
    uint32_t begin, end;  // linear
    std::string owner;
  };
  void put_block(uint16_t paragraph, uint8_t type, uint16_t owner, uint16_t size, const std::string& name);
  void put_word(uint32_t linear, uint16_t value);

  census::FarPtr list_of_lists_;
  uint16_t next_;
  std::vector<Block> walked_;
  std::vector<Device> devices_;
  std::map<uint16_t, std::string> owner_names_;
  std::map<uint32_t, uint8_t> bytes_;
  Damage damage_ = Damage::NONE;
  uint16_t damaged_block_ = 0;
  std::string about_;
};

// A machine as DOSBox leaves it: DOS, free and 0040h-owned blocks low down,
// ALPHA (named in its block), BETA (named by its environment's path alone)
// and GAMMA, the harness's environment and KVRLIST's own block up to
// TOP_OF_MEMORY, then upper memory behind the link at 9FFFh (link state off)
// with DELTA in it.  Its list of lists (0240:0026) and its blocks keep clear
// of the walk fixtures' headers, which fill linear 600h-2220h among others.
DosArena dosbox_like_arena();

// An arena that holds nothing below linear 70000h: a DOS block, the
// harness's environment and KVRLIST's block; for images that fill the low
// memory with their own data.
DosArena arena_above_70000();

// The two blocks of the harness's segments (its environment, then KVRLIST's
// own block ending at TOP_OF_MEMORY), laid out behind the arena's last block,
// which must end at ENVIRONMENT_SEGMENT - 1; KVRLIST's block is `type` and
// carries `name` in its control block.
void add_harness_blocks(DosArena& arena, char type, const std::string& name);

}  // namespace emu8086

#endif
