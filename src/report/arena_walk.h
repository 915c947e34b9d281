// The DOS memory arena of a saved machine and its walk, the walk KVRLIST.COM
// makes on the DOS machine itself, routine for routine.
//
// The arena is the chain of memory control blocks.  A block at paragraph P
// (linear P * 16) holds its type at +0 ('M', or 'Z' for the last), its
// owner at +1 (a word: 0 free, 8 DOS, else the owner's PSP segment), its
// size in paragraphs at +3 and its owner's name at +8..+15; its data are the
// paragraphs P + 1 .. P + size.
//
// Walking it: 'M' goes on behind itself.  The word at LoL + 66h names the
// root of upper memory (DOS 5 on; other DOSes keep other data there), which
// is followed only when it is a sound block of DOS's own or the blocks from
// it walk to their end undamaged.  A 'Z' ends conventional memory, unless
// upper memory is followed: while the upper-memory link is off DOS marks
// either the block before the root 'Z' (FreeDOS, DOSBox: the walk goes on at
// the root when that lies at or above the end of the 'Z'), or the root
// itself (MS-DOS: the walk goes on behind it).  The next 'Z' ends the walk.
// A block that is neither 'M' nor 'Z', or whose size runs past paragraph
// FFFFh (for an 'M', leaves no room for the block behind it), is damaged:
// the walk stops there and trusts only the blocks before it.  A block whose
// paragraph the dump does not hold is no damage: the walk stops there too,
// and what lies past it is unknown, not outside every block.  Blocks only
// ever lie higher up, so the walk ends.
#ifndef CENSUS_REPORT_ARENA_WALK_H
#define CENSUS_REPORT_ARENA_WALK_H

#include <stdint.h>

#include "census/driver_chain.h"
#include "census/far_ptr.h"
#include "report/memory_reads.h"

namespace census_report {

using census::FarPtr;

constexpr uint8_t MIDDLE_BLOCK = 'M';
constexpr uint8_t LAST_BLOCK = 'Z';
constexpr uint16_t FREE_OWNER = 0;
constexpr uint16_t XMS_UMB_OWNER = 6;
constexpr uint16_t EXCLUDED_OWNER = 7;
constexpr uint16_t DOS_OWNER = 8;
constexpr uint16_t FIRST_MEMORY_MANAGER_OWNER = 0xFFF7;
constexpr uint16_t NO_UPPER_MEMORY = 0xFFFF;
constexpr uint32_t HIGH_MEMORY = 0x100000;  // linear: the HMA from here on
constexpr uint32_t NAME_LENGTH = 8;  // a block's name, as a device's

struct Arena {
  bool found = false;
  uint32_t list_of_lists = 0;  // linear
  uint16_t first = 0;          // paragraph of the first block
  uint16_t upper = NO_UPPER_MEMORY;
  bool upper_followed = false;  // see detail::follows_upper_memory
};

struct ArenaBlock {
  uint16_t paragraph;
  uint8_t type;
  uint16_t owner;
  uint16_t size;
  // The linear addresses of its data, [begin, end).
  uint32_t begin() const { return (static_cast<uint32_t>(paragraph) + 1) * 16; }
  uint32_t end() const { return (static_cast<uint32_t>(paragraph) + 1 + size) * 16; }
};

enum class ArenaDamage : uint8_t { NONE, NOT_A_BLOCK, SIZE, NOT_IN_DUMP };

struct ArenaEnd {
  ArenaDamage damage = ArenaDamage::NONE;
  uint16_t block = 0;  // the damaged block's paragraph
};

// Walks the arena from its first block, handing each trusted block to
// `visit` (bool visit(const ArenaBlock&): true stops the walk there); says
// where the arena is damaged, if the walk got that far.
template <typename Memory, typename Visit>
ArenaEnd walk_arena(const Memory& memory, const Arena& arena, Visit visit);

namespace detail {

inline bool is_block_type(uint8_t type) { return type == MIDDLE_BLOCK || type == LAST_BLOCK; }
template <typename Memory>
bool holds_block(const Memory& memory, uint16_t paragraph) {
  return is_block_type(far_byte(memory, paragraph, 0));
}

// The block at `paragraph`, or the damage it shows; `next` is the paragraph
// behind it (10000h for a 'Z' that ends at the top).
template <typename Memory>
ArenaDamage read_block(const Memory& memory, uint16_t paragraph, ArenaBlock& block, uint32_t& next) {
  block.paragraph = paragraph;
  if (!census::detail::holds(memory, census::make_far_ptr(paragraph, 0), 16)) return ArenaDamage::NOT_IN_DUMP;
  block.type = far_byte(memory, paragraph, 0);
  if (!is_block_type(block.type)) return ArenaDamage::NOT_A_BLOCK;
  block.owner = far_word(memory, paragraph, 1);
  block.size = far_word(memory, paragraph, 3);
  next = uint32_t{paragraph} + 1 + block.size;
  if (next > 0x10000 || (block.type == MIDDLE_BLOCK && next == 0x10000)) return ArenaDamage::SIZE;
  return ArenaDamage::NONE;
}

// Upper memory's root is followed when it is a sound block of DOS's own, as
// every DOS that keeps upper memory makes it, or when the blocks from it walk
// to their end undamaged ('M' on behind itself, the root on behind itself
// even when it is a 'Z', the next 'Z' the end): other DOSes keep other data
// in the word, which is then followed only where it could not mislead.
template <typename Memory>
bool follows_upper_memory(const Memory& memory, uint16_t root) {
  if (root == NO_UPPER_MEMORY) return false;
  uint32_t paragraph = root;
  for (;;) {
    ArenaBlock block{};
    uint32_t next = 0;
    if (read_block(memory, static_cast<uint16_t>(paragraph), block, next) != ArenaDamage::NONE) return false;
    if (paragraph == root && block.owner == DOS_OWNER) return true;
    if (block.type == LAST_BLOCK && (paragraph != root || next == 0x10000)) return true;
    paragraph = next;
  }
}

}  // namespace detail

template <typename Memory, typename Visit>
ArenaEnd walk_arena(const Memory& memory, const Arena& arena, Visit visit) {
  uint32_t paragraph = arena.first;
  bool in_upper_memory = false;
  for (;;) {
    ArenaBlock block{};
    uint32_t next = 0;
    const ArenaDamage damage = detail::read_block(memory, static_cast<uint16_t>(paragraph), block, next);
    if (damage != ArenaDamage::NONE) return ArenaEnd{damage, block.paragraph};
    if (visit(block)) return ArenaEnd{};
    if (block.type == MIDDLE_BLOCK) {
      paragraph = next;
    } else if (!in_upper_memory && arena.upper_followed && paragraph == arena.upper && next < 0x10000) {
      paragraph = next;  // the root itself marked 'Z'
      in_upper_memory = true;
    } else if (!in_upper_memory && arena.upper_followed && arena.upper >= next) {
      paragraph = arena.upper;
      in_upper_memory = true;
    } else {
      return ArenaEnd{};
    }
  }
}

}  // namespace census_report

#endif
