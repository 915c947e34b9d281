// The DOS memory arena of a saved machine, and the program that owns a
// driver header: the owner column of the chain report.  KVRLIST.COM walks
// the arena by the same rule on the DOS machine itself, routine for routine,
// so both name the same owner for every handler.
//
// The arena is the chain of memory control blocks.  A block at paragraph P
// (linear P * 16) holds its type at +0 ('M', or 'Z' for the last), its
// owner at +1 (a word: 0 free, 8 DOS, else the owner's PSP segment), its
// size in paragraphs at +3 and, from DOS 4 on, its owner's name at +8..+15;
// its data are the paragraphs P + 1 .. P + size.
//
// Finding it: DOS on the machine answers INT 21h function 52h with its List
// of Lists (LoL).  A dump has no DOS to ask, so the LoL is found by the NUL
// device's header, which DOS keeps at LoL + 22h: the lowest linear address X
// below 100000h holding "NUL     " with the header's attribute 8004h at X - 6
// (LoL = X - 2Ch), whose first block holds 'M' or 'Z'.  The first block is
// the word at LoL - 2; the word at LoL + 66h (DOS 5 on) is the first block
// of upper memory, FFFFh when there is none.
//
// Walking it: 'M' goes on behind itself.  The first 'Z' ends conventional
// memory; while the upper-memory link is off DOS keeps upper memory as an
// arena of its own behind it, so the walk goes on at the upper-memory block
// when that lies at or above the end of the 'Z' and holds a block (while the
// link is on, 'M' blocks lead into upper memory and it lies below).  The
// second 'Z' ends the walk.  A block that is neither 'M' nor 'Z', or whose
// size runs past paragraph FFFFh (for an 'M', leaves no room for the block
// behind it), is damaged: the walk stops there, and trusts only the blocks
// before it.  Blocks only ever lie higher up, so the walk ends.
//
// Every read is a byte read of a linear address or of segment:offset with
// the offset wrapping inside its segment, through a `Memory` offering
// read_byte(FarPtr) as the census's walk does.  Nothing is kept: each owner
// is found by walking the arena again, in constant memory.
#ifndef CENSUS_REPORT_DOS_ARENA_H
#define CENSUS_REPORT_DOS_ARENA_H

#include <stdint.h>
#include <string.h>

#include "census/far_ptr.h"

namespace census_report {

using census::FarPtr;

constexpr uint8_t MIDDLE_BLOCK = 'M';
constexpr uint8_t LAST_BLOCK = 'Z';
constexpr uint16_t FREE_OWNER = 0;
constexpr uint16_t DOS_OWNER = 8;
constexpr uint16_t NO_UPPER_MEMORY = 0xFFFF;

struct Arena {
  bool found = false;
  uint32_t list_of_lists = 0;  // linear
  uint16_t first = 0;          // paragraph of the first block
  uint16_t upper = NO_UPPER_MEMORY;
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

enum class ArenaDamage : uint8_t { NONE, NOT_A_BLOCK, SIZE };

struct ArenaEnd {
  ArenaDamage damage = ArenaDamage::NONE;
  uint16_t block = 0;  // the damaged block's paragraph
};

namespace detail {

template <typename Memory>
uint8_t linear_byte(const Memory& memory, uint32_t linear) {
  return memory.read_byte(census::make_far_ptr(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)));
}
template <typename Memory>
uint16_t linear_word(const Memory& memory, uint32_t linear) {
  return static_cast<uint16_t>(linear_byte(memory, linear) | linear_byte(memory, linear + 1) << 8);
}
template <typename Memory>
uint8_t far_byte(const Memory& memory, uint16_t segment, uint16_t offset) {
  return memory.read_byte(census::make_far_ptr(segment, offset));
}
template <typename Memory>
uint16_t far_word(const Memory& memory, uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(far_byte(memory, segment, offset) |
                               far_byte(memory, segment, static_cast<uint16_t>(offset + 1)) << 8);
}

inline bool is_block_type(uint8_t type) { return type == MIDDLE_BLOCK || type == LAST_BLOCK; }
template <typename Memory>
bool holds_block(const Memory& memory, uint16_t paragraph) {
  return is_block_type(far_byte(memory, paragraph, 0));
}

constexpr char NUL_DEVICE_NAME[] = "NUL     ";
constexpr uint16_t NUL_DEVICE_ATTRIBUTE = 0x8004;
constexpr uint32_t NUL_NAME_IN_LIST = 0x2C;  // the name's place in the LoL (header at +22h, name at +0Ah)
constexpr uint32_t FIRST_BLOCK_IN_LIST = static_cast<uint32_t>(-2);
constexpr uint32_t UPPER_BLOCK_IN_LIST = 0x66;
constexpr uint32_t SCAN_END = 0x100000;

}  // namespace detail

// The arena of a dump, by the NUL device's header; `found` false when no
// place fits.
template <typename Memory>
Arena find_arena(const Memory& memory) {
  for (uint32_t x = detail::NUL_NAME_IN_LIST + 2; x < detail::SCAN_END; ++x) {
    if (detail::linear_byte(memory, x) != 'N') continue;
    uint32_t k = 1;
    while (k < 8 && detail::linear_byte(memory, x + k) == static_cast<uint8_t>(detail::NUL_DEVICE_NAME[k])) ++k;
    if (k < 8 || detail::linear_word(memory, x - 6) != detail::NUL_DEVICE_ATTRIBUTE) continue;
    Arena arena;
    arena.list_of_lists = x - detail::NUL_NAME_IN_LIST;
    arena.first = detail::linear_word(memory, arena.list_of_lists + detail::FIRST_BLOCK_IN_LIST);
    if (!detail::holds_block(memory, arena.first)) continue;
    arena.upper = detail::linear_word(memory, arena.list_of_lists + detail::UPPER_BLOCK_IN_LIST);
    arena.found = true;
    return arena;
  }
  return Arena{};
}

// Walks the arena from its first block, handing each trusted block to
// `visit` (bool visit(const ArenaBlock&): true stops the walk there); says
// where the arena is damaged, if the walk got that far.
template <typename Memory, typename Visit>
ArenaEnd walk_arena(const Memory& memory, const Arena& arena, Visit visit) {
  uint32_t paragraph = arena.first;
  bool in_upper_memory = false;
  for (;;) {
    ArenaBlock block;
    block.paragraph = static_cast<uint16_t>(paragraph);
    block.type = detail::far_byte(memory, block.paragraph, 0);
    if (!detail::is_block_type(block.type)) return ArenaEnd{ArenaDamage::NOT_A_BLOCK, block.paragraph};
    block.owner = detail::far_word(memory, block.paragraph, 1);
    block.size = detail::far_word(memory, block.paragraph, 3);
    const uint32_t next = paragraph + 1 + block.size;
    if (next > 0x10000 || (block.type == MIDDLE_BLOCK && next == 0x10000)) {
      return ArenaEnd{ArenaDamage::SIZE, block.paragraph};
    }
    if (visit(block)) return ArenaEnd{};
    if (block.type == MIDDLE_BLOCK) {
      paragraph = next;
    } else if (!in_upper_memory && arena.upper != NO_UPPER_MEMORY && arena.upper >= next &&
               detail::holds_block(memory, arena.upper)) {
      paragraph = arena.upper;
      in_upper_memory = true;
    } else {
      return ArenaEnd{};
    }
  }
}

// The trusted block whose data hold linear `address`, if any.
template <typename Memory>
bool block_holding(const Memory& memory, const Arena& arena, uint32_t address, ArenaBlock& found) {
  bool holds = false;
  walk_arena(memory, arena, [&](const ArenaBlock& block) {
    holds = block.begin() <= address && address < block.end();
    if (holds) found = block;
    return holds;
  });
  return holds;
}

// An owner's name as the report shows it: a program's name (1 to 8 bytes,
// each 21h..7Eh), `free`, `DOS`, `?` (a PSP or owner not named) or `-` (no
// block holds the header).
struct OwnerName {
  char text[9];
};

namespace detail {

inline bool is_name_byte(uint8_t byte) { return byte >= 0x21 && byte <= 0x7E; }

inline OwnerName owner_text(const char* text) {
  OwnerName name;
  strncpy(name.text, text, sizeof name.text - 1);
  name.text[sizeof name.text - 1] = '\0';
  return name;
}

// The name in bytes 8..15 of the owner's own block (at owner - 1, owning
// itself), up to the first NUL; false unless it is 1 to 8 name bytes.
template <typename Memory>
bool name_from_own_block(const Memory& memory, uint16_t owner, OwnerName& name) {
  const uint16_t block = static_cast<uint16_t>(owner - 1);
  if (!holds_block(memory, block) || far_word(memory, block, 1) != owner) return false;
  uint16_t length = 0;
  while (length < 8) {
    const uint8_t byte = far_byte(memory, block, static_cast<uint16_t>(8 + length));
    if (byte == 0) break;
    if (!is_name_byte(byte)) return false;
    name.text[length++] = static_cast<char>(byte);
  }
  name.text[length] = '\0';
  return length != 0;
}

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t ENVIRONMENT_LIMIT = 0x8000;
constexpr uint16_t PROGRAM_PATH_LIMIT = 128;

// The program path that DOS puts behind the environment's strings (their
// ending NUL, then a word), without its folder and extension.
template <typename Memory>
bool name_from_program_path(const Memory& memory, uint16_t environment, OwnerName& name) {
  uint16_t strings_end = 0;
  while (strings_end < ENVIRONMENT_LIMIT &&
         !(far_byte(memory, environment, strings_end) == 0 &&
           (strings_end == 0 || far_byte(memory, environment, static_cast<uint16_t>(strings_end - 1)) == 0))) {
    ++strings_end;
  }
  if (strings_end == ENVIRONMENT_LIMIT) return false;
  const uint16_t path = static_cast<uint16_t>(strings_end + 3);
  uint16_t base = 0;  // where the name begins, after the last '\' or ':'
  uint16_t length = 0;
  while (length < PROGRAM_PATH_LIMIT && far_byte(memory, environment, static_cast<uint16_t>(path + length)) != 0) {
    const uint8_t byte = far_byte(memory, environment, static_cast<uint16_t>(path + length));
    ++length;
    if (byte == '\\' || byte == ':') base = length;
  }
  if (length == PROGRAM_PATH_LIMIT) return false;
  uint16_t name_length = 0;
  while (base + name_length < length) {
    const uint8_t byte = far_byte(memory, environment, static_cast<uint16_t>(path + base + name_length));
    if (byte == '.') break;
    if (!is_name_byte(byte) || name_length == 8) return false;
    name.text[name_length++] = static_cast<char>(byte);
  }
  name.text[name_length] = '\0';
  return name_length != 0;
}

}  // namespace detail

// The name of the program that owner word `owner` stands for.
template <typename Memory>
OwnerName owner_name(const Memory& memory, uint16_t owner) {
  if (owner == FREE_OWNER) return detail::owner_text("free");
  if (owner == DOS_OWNER) return detail::owner_text("DOS");
  OwnerName name;
  if (detail::name_from_own_block(memory, owner, name)) return name;
  if (detail::far_byte(memory, owner, 0) == 0xCD && detail::far_byte(memory, owner, 1) == 0x20) {
    const uint16_t environment = detail::far_word(memory, owner, detail::PSP_ENVIRONMENT);
    if (environment != 0 && detail::name_from_program_path(memory, environment, name)) return name;
  }
  return detail::owner_text("?");
}

// The owner of the handler whose header starts at `handler`.
template <typename Memory>
OwnerName owner_of(const Memory& memory, const Arena& arena, FarPtr handler) {
  ArenaBlock block;
  if (!arena.found || !block_holding(memory, arena, census::linear_address(handler), block)) {
    return detail::owner_text("-");
  }
  return owner_name(memory, block.owner);
}

}  // namespace census_report

#endif
