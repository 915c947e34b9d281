// The DOS memory arena of a saved machine, and who owns a driver header: the
// owner column of the chain report.  KVRLIST.COM applies the same rule on
// the DOS machine itself, routine for routine, so both name the same owner
// for every handler; neither asks DOS its version (DR-DOS 5 and 6 say 3.31,
// SETVER changes the answer), so the rule reads only what memory shows.
//
// The arena is the chain of memory control blocks.  A block at paragraph P
// (linear P * 16) holds its type at +0 ('M', or 'Z' for the last), its
// owner at +1 (a word: 0 free, 8 DOS, else the owner's PSP segment), its
// size in paragraphs at +3 and its owner's name at +8..+15; its data are the
// paragraphs P + 1 .. P + size.
//
// Finding it: DOS on the machine answers INT 21h function 52h with its List
// of Lists (LoL).  A dump has no DOS to ask, so the LoL is found by the NUL
// device's header ("NUL     " at +0Ah, attribute 8004h at +4), which DOS
// keeps at LoL + 22h (DOS 2: + 17h, DOS 3.0: + 28h), in its data in
// conventional memory (below A0000h).  Every such header gives a candidate
// for each place whose first block (the word at LoL - 2) holds 'M' or 'Z'
// and lies above the list, as DOS's data precede its arena (or, on Enhanced
// DR-DOS, whose kernel keeps its data in blocks of its own, leads to a
// block of DOS's that holds the list).  Among them the
// one with the most evidence wins: first the NUL header's link leads through
// headers that look like device headers to an offset of FFFFh; then the
// list is at the usual place (+22h: another reading of the same header wins
// only where that holds no block); then the arena walks to its end
// undamaged.  Ties go to the lowest header, so a copy of the list elsewhere
// moves the arena only where it shows more evidence.  The search goes over
// the runs the dump holds 16 bytes at a time (names_in_run).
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
//
// Owners: see OwnerKind.  A DOS block named `SD` or `SC`, or not named, may
// hold sub-blocks (DOS 4 on: the drivers and tables CONFIG.SYS loads) from
// P + 1 on: a paragraph of header each, its type at +0, its data's first paragraph
// at +1 (the sub-block + 1, or on DR-DOS the sub-block itself), their size
// at +3 and the name at +8.  They run up to the parent's end or to a
// paragraph whose type is none of a sub-block's; each must end inside the
// parent, else none is trusted and the whole block is DOS's.  A header in a
// `D` (device driver) or `I` (installable file system) sub-block is that
// driver's.
//
// Every read is a byte read of a linear address or of segment:offset with
// the offset wrapping inside its segment, through a `Memory` offering
// read_byte(FarPtr) as the census's walk does.  The owners of one report
// come from one table of the arena's blocks (at most 65,536, one per
// paragraph), made at the first owner asked for, so that owners cost time
// in proportion to handlers and blocks, in bounded memory.
#ifndef CENSUS_REPORT_DOS_ARENA_H
#define CENSUS_REPORT_DOS_ARENA_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "census/driver_chain.h"
#include "census/far_ptr.h"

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

// What owns a header.  The owner's text in the listing, at most 17
// characters (a handler line then keeps within 60 columns):
//   PROGRAM         its name, from its own block or its program's path
//   DEVICE          "NAME (device)": a CONFIG.SYS driver in a DOS sub-block
//   FREE            "free"
//   DOS             "DOS"
//   MEMORY_MANAGER  "XMS UMB" (owner 0006h), "excluded" (0007h), "memory
//                   manager" (FFF7h-FFFFh)
//   HMA             "HMA": a header read at linear 100000h and up
//   OUTSIDE         "-": in no trusted block (JSON: null)
//   UNKNOWN         "?": a program not named, a name that is none, or
//                   memory past a block the dump does not hold
enum class OwnerKind : uint8_t { PROGRAM, DEVICE, FREE, DOS, MEMORY_MANAGER, HMA, OUTSIDE, UNKNOWN };

inline const char* owner_kind_name(OwnerKind kind) {
  switch (kind) {
    case OwnerKind::PROGRAM: return "program";
    case OwnerKind::DEVICE: return "device";
    case OwnerKind::FREE: return "free";
    case OwnerKind::DOS: return "dos";
    case OwnerKind::MEMORY_MANAGER: return "memory_manager";
    case OwnerKind::HMA: return "hma";
    case OwnerKind::OUTSIDE: return "outside";
    case OwnerKind::UNKNOWN: return "unknown";
  }
  return "unknown";
}

constexpr uint32_t NAME_LENGTH = 8;

struct Owner {
  OwnerKind kind = OwnerKind::OUTSIDE;
  char name[15] = "-";  // the JSON owner: a program's or driver's name, else the text
};

struct OwnerText {
  char text[18];
};

// The owner as the listing shows it.
inline OwnerText owner_text(const Owner& owner) {
  OwnerText out;
  strcpy(out.text, owner.name);
  if (owner.kind == OwnerKind::DEVICE) strcat(out.text, " (device)");
  return out;
}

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

constexpr char NUL_DEVICE_NAME[] = "NUL     ";
constexpr uint16_t NUL_DEVICE_ATTRIBUTE = 0x8004;
constexpr uint32_t DEVICE_NAME = 0x0A;  // in a device header
constexpr uint32_t DEVICE_ATTRIBUTE = 0x04;
constexpr uint16_t CHARACTER_DEVICE = 0x8000;
constexpr uint8_t MOST_UNITS = 26;  // of a block device: drives A to Z
constexpr uint16_t END_OF_DEVICES = 0xFFFF;
constexpr uint32_t MOST_DEVICES = 256;
// Where DOS keeps the NUL device's header in its list: DOS 3.1 on, DOS 3.0,
// DOS 2; the usual place first.
constexpr uint32_t NUL_HEADER_IN_LIST[] = {0x22, 0x28, 0x17};
constexpr uint32_t FIRST_BLOCK_IN_LIST = static_cast<uint32_t>(-2);
constexpr uint32_t UPPER_BLOCK_IN_LIST = 0x66;
constexpr uint32_t SCAN_END = 0xA0000;  // DOS keeps its data, the list among them, in conventional memory
constexpr uint32_t MOST_NUL_HEADERS = 64;  // weighed, so that junk full of "NUL     " stays quick
constexpr uint16_t SEARCH_STEP = 0x8000;

// The device header at linear `header` looks like one: a character device
// with a name of 20h-7Eh bytes, or a block device with 1 to 26 units.  One
// at 1 MiB and up is not weighed, so that the search reads nothing there
// (a report says when its walk does).
template <typename Memory>
bool looks_like_device(const Memory& memory, uint32_t header) {
  if (header + DEVICE_NAME + NAME_LENGTH > HIGH_MEMORY) return false;
  if (!(linear_word(memory, header + DEVICE_ATTRIBUTE) & CHARACTER_DEVICE)) {
    const uint8_t units = linear_byte(memory, header + DEVICE_NAME);
    return units >= 1 && units <= MOST_UNITS;
  }
  for (uint32_t i = 0; i < NAME_LENGTH; ++i) {
    const uint8_t byte = linear_byte(memory, header + DEVICE_NAME + i);
    if (byte < 0x20 || byte > 0x7E) return false;
  }
  return true;
}

// The device chain from the NUL header at linear `nul` leads through
// headers that look like headers to its end.
template <typename Memory>
bool device_chain_ends(const Memory& memory, uint32_t nul) {
  uint32_t header = nul;
  for (uint32_t i = 0; i < MOST_DEVICES; ++i) {
    const uint16_t offset = linear_word(memory, header);
    const uint16_t segment = linear_word(memory, header + 2);
    if (offset == END_OF_DEVICES) return true;
    header = census::linear_address(census::make_far_ptr(segment, offset));
    if (!looks_like_device(memory, header)) return false;
  }
  return false;
}

// The arena a List of Lists at linear `list` gives.
template <typename Memory>
Arena arena_of_list(const Memory& memory, uint32_t list) {
  Arena arena;
  arena.list_of_lists = list;
  arena.first = linear_word(memory, list + FIRST_BLOCK_IN_LIST);
  arena.found = holds_block(memory, arena.first);
  arena.upper = linear_word(memory, list + UPPER_BLOCK_IN_LIST);
  arena.upper_followed = follows_upper_memory(memory, arena.upper);
  return arena;
}

// `length` bytes at linear `from` in one piece, when the memory offers them
// so (an image's bytes); nullptr otherwise, and the search reads bytes.
template <typename Memory>
auto held_bytes(const Memory& memory, uint32_t from, uint16_t length, int)
    -> decltype(memory.contiguous(FarPtr{}, length)) {
  return memory.contiguous(census::make_far_ptr(static_cast<uint16_t>(from >> 4), static_cast<uint16_t>(from & 15)),
                           length);
}
template <typename Memory>
const uint8_t* held_bytes(const Memory&, uint32_t, uint16_t, long) {
  return nullptr;
}

// Whether two spaces start among the `count` bytes at `bytes` (the byte
// behind them read too): 16 at a time, as vectors where the compiler has
// them.
inline bool two_spaces_in(const uint8_t* bytes, uint32_t count) {
  typedef uint8_t Piece __attribute__((vector_size(16)));
  constexpr uint32_t PIECE = sizeof(Piece);
  const Piece space = Piece{} + ' ';
  Piece pairs = Piece{};
  uint32_t i = 0;
  for (; i + PIECE <= count; i += PIECE) {
    Piece here, next;
    memcpy(&here, bytes + i, PIECE);
    memcpy(&next, bytes + i + 1, PIECE);
    pairs |= static_cast<Piece>((here == space) & (next == space));
  }
  uint64_t halves[2];
  memcpy(halves, &pairs, PIECE);
  bool found = (halves[0] | halves[1]) != 0;
  for (; i < count; ++i) found |= bytes[i] == ' ' && bytes[i + 1] == ' ';
  return found;
}

// Hands `found` each offset into the `length` bytes at `bytes` where the NUL
// device's name stands, lowest first, until it returns true (then true).
// The name at s holds two spaces at s + 3: the bytes are taken in blocks of
// 64, each looked into only when two spaces start in it, and then for the
// names whose s + 3 lies in it, so that every name is looked for once.
template <typename Found>
bool names_in_run(const uint8_t* bytes, uint32_t length, Found found) {
  constexpr uint32_t BLOCK = 64, SPACES_AT = 3;
  if (length < NAME_LENGTH) return false;
  const uint32_t last_start = length - NAME_LENGTH;
  for (uint32_t block = SPACES_AT; block <= last_start + SPACES_AT; block += BLOCK) {
    const uint32_t block_end = block + BLOCK < last_start + SPACES_AT + 1 ? block + BLOCK : last_start + SPACES_AT + 1;
    if (!two_spaces_in(bytes + block, block_end - block)) continue;
    for (uint32_t at = block - SPACES_AT; at + SPACES_AT < block_end; ++at) {
      if (memcmp(bytes + at, NUL_DEVICE_NAME, NAME_LENGTH) == 0 && found(at)) return true;
    }
  }
  return false;
}

// Hands `found` each linear address in [from, SCAN_END) where the NUL
// device's name stands, lowest first, until it returns true.
template <typename Memory, typename Found>
void find_nul_names(const Memory& memory, uint32_t from, Found found) {
  const uint32_t name_length = NAME_LENGTH;
  for (uint32_t piece = from; piece < SCAN_END; piece += SEARCH_STEP) {
    const uint32_t piece_end = piece + SEARCH_STEP < SCAN_END ? piece + SEARCH_STEP : SCAN_END;
    // A name may start near the piece's end and run on into the next.
    const uint32_t length = piece_end - piece + (piece_end < SCAN_END ? name_length - 1 : 0);
    const uint8_t* bytes = held_bytes(memory, piece, static_cast<uint16_t>(length), 0);
    if (bytes != nullptr) {
      if (names_in_run(bytes, length, [&](uint32_t at) { return found(piece + at); })) return;
      continue;
    }
    for (uint32_t x = piece; x < piece_end && x + name_length <= SCAN_END; ++x) {
      if (linear_byte(memory, x) != 'N') continue;
      uint32_t k = 1;
      while (k < name_length && linear_byte(memory, x + k) == static_cast<uint8_t>(NUL_DEVICE_NAME[k])) ++k;
      if (k == name_length && found(x)) return;
    }
  }
}

}  // namespace detail

// Walks the arena from its first block, handing each trusted block to
// `visit` (bool visit(const ArenaBlock&): true stops the walk there); says
// where the arena is damaged, if the walk got that far.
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

namespace detail {

// Whether an arena can be the one of the List of Lists at linear `list`
// that names its first block: that block lies above the list, as DOS's data
// precede the arena on most DOSes; or the list lies in a block of DOS's own
// that the walk from it reaches, as on Enhanced DR-DOS, whose kernel keeps
// its data in its blocks (in the first one, or behind INSTALL='s programs).
template <typename Memory>
bool arena_holds_list(const Memory& memory, const Arena& arena, uint32_t list) {
  if (uint32_t{arena.first} * 16 > list) return true;
  bool held = false;
  walk_arena(memory, arena, [&](const ArenaBlock& block) {
    const uint32_t data = uint32_t{block.paragraph} * 16 + 16;
    if (data > list) return true;  // blocks only lie higher up
    held = block.owner == DOS_OWNER && list + FIRST_BLOCK_IN_LIST >= data && list < data + uint32_t{block.size} * 16;
    return held;
  });
  return held;
}

}  // namespace detail

// The arena of a dump, by the evidence for each List of Lists its NUL
// device headers give; `found` false when no place fits.
template <typename Memory>
Arena find_arena(const Memory& memory) {
  Arena best;
  int best_evidence = -1;
  uint32_t headers = 0;
  detail::find_nul_names(memory, detail::NUL_HEADER_IN_LIST[2] + detail::DEVICE_NAME + 2, [&](uint32_t name) {
    const uint32_t header = name - detail::DEVICE_NAME;
    if (detail::linear_word(memory, header + detail::DEVICE_ATTRIBUTE) != detail::NUL_DEVICE_ATTRIBUTE) return false;
    const bool chain_ends = detail::device_chain_ends(memory, header);
    for (uint32_t place : detail::NUL_HEADER_IN_LIST) {
      if (header < place + 2) continue;
      const uint32_t list = header - place;
      const Arena arena = detail::arena_of_list(memory, list);
      if (!arena.found || !detail::arena_holds_list(memory, arena, list)) continue;
      const bool clean =
          walk_arena(memory, arena, [](const ArenaBlock&) { return false; }).damage == ArenaDamage::NONE;
      const int evidence = (chain_ends ? 4 : 0) + (place == detail::NUL_HEADER_IN_LIST[0] ? 2 : 0) + (clean ? 1 : 0);
      if (evidence > best_evidence) best = arena, best_evidence = evidence;
    }
    return ++headers == detail::MOST_NUL_HEADERS || best_evidence == 7;
  });
  return best;
}

namespace detail {

// A byte a DOS name may hold: 21h-7Eh but none of . " / \ [ ] : | < > + = ; , * ?
inline bool is_name_byte(uint8_t byte) {
  return byte >= 0x21 && byte <= 0x7E && strchr(".\"/\\[]:|<>+=;,*?", byte) == nullptr;
}

// `name` is one of the owner texts, which fit.
inline Owner make_owner(OwnerKind kind, const char* name) {
  Owner owner;
  owner.kind = kind;
  snprintf(owner.name, sizeof owner.name, "%s", name);
  return owner;
}

// The name in the 8 bytes at segment:offset: name bytes up to a NUL or to
// space padding (spaces up to the end or a NUL), at least one.
template <typename Memory>
bool read_name(const Memory& memory, uint16_t segment, uint16_t offset, char (&name)[15]) {
  uint16_t length = 0;
  while (length < NAME_LENGTH) {
    const uint8_t byte = far_byte(memory, segment, static_cast<uint16_t>(offset + length));
    if (byte == 0 || byte == ' ') break;
    if (!is_name_byte(byte)) return false;
    name[length++] = static_cast<char>(byte);
  }
  for (uint16_t i = length; i < NAME_LENGTH; ++i) {
    const uint8_t byte = far_byte(memory, segment, static_cast<uint16_t>(offset + i));
    if (byte == 0) break;
    if (byte != ' ') return false;
  }
  name[length] = '\0';
  return length != 0;
}

constexpr uint16_t BLOCK_NAME = 8;

// The name in bytes 8..15 of the owner's own block (at owner - 1, owning
// itself).
template <typename Memory>
bool name_from_own_block(const Memory& memory, uint16_t owner, char (&name)[15]) {
  const uint16_t block = static_cast<uint16_t>(owner - 1);
  if (!holds_block(memory, block) || far_word(memory, block, 1) != owner) return false;
  return read_name(memory, block, BLOCK_NAME, name);
}

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint32_t ENVIRONMENT_LIMIT = 0x8000;
constexpr uint16_t PROGRAM_PATH_LIMIT = 128;

// The program path that DOS puts behind the environment's strings (their
// ending NUL, then a word), without its folder and extension; the strings
// end within the environment's first `limit` bytes.
template <typename Memory>
bool name_from_program_path(const Memory& memory, uint16_t environment, uint32_t limit, char (&name)[15]) {
  if (limit > ENVIRONMENT_LIMIT) limit = ENVIRONMENT_LIMIT;
  uint32_t strings_end = 0;
  while (strings_end < limit &&
         !(far_byte(memory, environment, static_cast<uint16_t>(strings_end)) == 0 &&
           (strings_end == 0 || far_byte(memory, environment, static_cast<uint16_t>(strings_end - 1)) == 0))) {
    ++strings_end;
  }
  if (strings_end == limit) return false;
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
    if (!is_name_byte(byte) || name_length == NAME_LENGTH) return false;
    name[name_length++] = static_cast<char>(byte);
  }
  name[name_length] = '\0';
  return name_length != 0;
}

// A sub-block's types: D device driver, E device appendage, I installable
// file system, F FILES, X FCBS, C EMS buffers, B BUFFERS, L LASTDRIVE,
// S STACKS, T INSTALL= code, M (DR-DOS).
inline bool is_sub_block_type(uint8_t type) { return type != 0 && strchr("DEIFXCBLSTM", type) != nullptr; }
inline bool is_driver_sub_block(uint8_t type) { return type == 'D' || type == 'I'; }
constexpr uint16_t SUB_BLOCK_DATA = 1;
constexpr uint16_t SUB_BLOCK_SIZE = 3;

// A DOS block that may hold sub-blocks: named SD or SC, or (MS-DOS 4 names
// none of its own blocks) not named.
template <typename Memory>
bool may_hold_sub_blocks(const Memory& memory, const ArenaBlock& block) {
  char name[15];
  return block.owner == DOS_OWNER && (!read_name(memory, block.paragraph, BLOCK_NAME, name) ||
                                      strcmp(name, "SD") == 0 || strcmp(name, "SC") == 0);
}

struct SubBlock {
  uint16_t paragraph;
  uint8_t type;
  uint32_t end;  // the paragraph behind its data
};

// Hands `visit` each sub-block of `parent` in turn; false when one does not
// end inside the parent (then none is to be trusted).
template <typename Memory, typename Visit>
bool walk_sub_blocks(const Memory& memory, const ArenaBlock& parent, Visit visit) {
  const uint32_t parent_end = uint32_t{parent.paragraph} + 1 + parent.size;
  uint32_t paragraph = uint32_t{parent.paragraph} + 1;
  while (paragraph < parent_end) {
    const uint16_t at = static_cast<uint16_t>(paragraph);
    SubBlock sub{at, far_byte(memory, at, 0), 0};
    if (!is_sub_block_type(sub.type)) break;
    const uint16_t data = far_word(memory, at, SUB_BLOCK_DATA);
    if (data != at && data != paragraph + 1) return false;
    sub.end = uint32_t{data} + far_word(memory, at, SUB_BLOCK_SIZE);
    if (sub.end > parent_end || sub.end <= paragraph) return false;
    visit(sub);
    paragraph = sub.end;
  }
  return true;
}

}  // namespace detail

// The owners of the headers in one memory, each from the arena's table of
// blocks (made at the first one asked for) and from the sub-blocks of the
// DOS block holding it (read at the first header in that block).
template <typename Memory>
class Owners {
 public:
  Owners(const Memory& memory, const Arena& arena) : memory_(memory), arena_(arena) {}

  Owner of(FarPtr handler) { return at(census::linear_address(handler)); }

  // The owner of the memory at linear `linear`, as read.
  Owner at(uint32_t linear) {
    if (linear >= HIGH_MEMORY) return detail::make_owner(OwnerKind::HMA, "HMA");
    if (!arena_.found) return Owner{};
    if (!made_) make_table();
    const uint16_t paragraph = static_cast<uint16_t>(linear >> 4);
    const size_t index = block_holding(paragraph);
    if (index == blocks_.size()) {
      if (arena_end_.damage == ArenaDamage::NOT_IN_DUMP && paragraph >= arena_end_.block) {
        return detail::make_owner(OwnerKind::UNKNOWN, "?");
      }
      return Owner{};
    }
    Entry& entry = blocks_[index];
    if (entry.block.owner == DOS_OWNER) return dos_owner(entry, paragraph);
    if (!entry.named) {
      entry.owner = owner_named(entry.block.owner);
      entry.named = true;
    }
    return entry.owner;
  }

  // The arena block whose data hold the header at `handler`, else nullptr
  // (outside every block, in the HMA, or no arena).
  const ArenaBlock* block_of(FarPtr handler) { return block_at_linear(census::linear_address(handler)); }
  const ArenaBlock* block_at_linear(uint32_t linear) {
    if (linear >= HIGH_MEMORY || !arena_.found) return nullptr;
    if (!made_) make_table();
    const size_t index = block_holding(static_cast<uint16_t>(linear >> 4));
    return index == blocks_.size() ? nullptr : &blocks_[index].block;
  }

  // How the arena's walk ended (its one walk, made for the table).
  ArenaEnd arena_end() {
    if (arena_.found && !made_) make_table();
    return arena_end_;
  }
  const Arena& arena() const { return arena_; }
  // The damaged block at `paragraph` is one the dump does not show (a
  // physical dump's blank upper memory): not held, and what lies past it
  // unknown.
  void not_shown_at(uint16_t paragraph) {
    if (arena_end().damage == ArenaDamage::NOT_A_BLOCK && arena_end_.block == paragraph) {
      arena_end_.damage = ArenaDamage::NOT_IN_DUMP;
    }
  }
  // Hands `visit` each trusted block, in order (the table's, not a walk).
  template <typename Visit>
  void each_block(Visit visit) {
    if (!arena_.found) return;
    if (!made_) make_table();
    for (const Entry& entry : blocks_) visit(entry.block);
  }

  // What owner word `owner` stands for, DOS's own blocks taken as a whole.
  Owner owner_named(uint16_t owner) {
    using detail::make_owner;
    switch (owner) {
      case FREE_OWNER: return make_owner(OwnerKind::FREE, "free");
      case DOS_OWNER: return make_owner(OwnerKind::DOS, "DOS");
      case XMS_UMB_OWNER: return make_owner(OwnerKind::MEMORY_MANAGER, "XMS UMB");
      case EXCLUDED_OWNER: return make_owner(OwnerKind::MEMORY_MANAGER, "excluded");
      default: break;
    }
    if (owner >= FIRST_MEMORY_MANAGER_OWNER) return make_owner(OwnerKind::MEMORY_MANAGER, "memory manager");
    if (!made_) make_table();
    Owner named;
    named.kind = OwnerKind::PROGRAM;
    if (detail::name_from_own_block(memory_, owner, named.name)) return named;
    if (program_path_name(owner, named.name)) return named;
    return make_owner(OwnerKind::UNKNOWN, "?");
  }

 private:
  struct Entry {
    ArenaBlock block{};
    bool named = false;
    bool sub_blocks_read = false;
    Owner owner;
    size_t devices_begin = 0, devices_end = 0;  // its driver sub-blocks in devices_
  };
  struct Device {
    uint16_t paragraph;
    uint32_t end;
  };

  void make_table() {
    made_ = true;
    arena_end_ = walk_arena(memory_, arena_, [&](const ArenaBlock& block) {
      Entry entry;
      entry.block = block;
      blocks_.push_back(entry);
      return false;
    });
  }

  // The index of the block whose data hold `paragraph`, else blocks_.size().
  // Blocks lie in the table in ascending order, apart from one another.
  size_t block_holding(uint16_t paragraph) const {
    size_t low = 0, high = blocks_.size();
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (blocks_[middle].block.paragraph < paragraph) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    // blocks_[low - 1] is the last block that starts below `paragraph`.
    if (low == 0) return blocks_.size();
    const ArenaBlock& block = blocks_[low - 1].block;
    return paragraph - uint32_t{block.paragraph} - 1 < block.size ? low - 1 : blocks_.size();
  }

  // The block at exactly `paragraph`, else blocks_.size().
  size_t block_at(uint16_t paragraph) const {
    const size_t index = block_holding(static_cast<uint16_t>(paragraph + 1));
    return index < blocks_.size() && blocks_[index].block.paragraph == paragraph ? index : blocks_.size();
  }

  // The program path is the owner's only while the block at environment - 1
  // is an arena block that it owns; the strings end inside that block.
  bool program_path_name(uint16_t owner, char (&name)[15]) {
    if (detail::far_byte(memory_, owner, 0) != 0xCD || detail::far_byte(memory_, owner, 1) != 0x20) return false;
    const uint16_t environment = detail::far_word(memory_, owner, detail::PSP_ENVIRONMENT);
    if (environment == 0) return false;
    const size_t index = block_at(static_cast<uint16_t>(environment - 1));
    if (index == blocks_.size() || blocks_[index].block.owner != owner) return false;
    return detail::name_from_program_path(memory_, environment, uint32_t{blocks_[index].block.size} * 16, name);
  }

  Owner dos_owner(Entry& entry, uint16_t paragraph) {
    if (!entry.sub_blocks_read) read_sub_blocks(entry);
    size_t low = entry.devices_begin, high = entry.devices_end;
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (devices_[middle].end <= paragraph) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == entry.devices_end || devices_[low].paragraph > paragraph) return owner_named(DOS_OWNER);
    Owner device;
    device.kind = OwnerKind::DEVICE;
    if (!detail::read_name(memory_, devices_[low].paragraph, detail::BLOCK_NAME, device.name)) {
      return detail::make_owner(OwnerKind::UNKNOWN, "?");
    }
    return device;
  }

  void read_sub_blocks(Entry& entry) {
    entry.sub_blocks_read = true;
    entry.devices_begin = entry.devices_end = devices_.size();
    if (!detail::may_hold_sub_blocks(memory_, entry.block)) return;
    const bool trusted = detail::walk_sub_blocks(memory_, entry.block, [&](const detail::SubBlock& sub) {
      if (detail::is_driver_sub_block(sub.type)) devices_.push_back(Device{sub.paragraph, sub.end});
    });
    if (!trusted) devices_.resize(entry.devices_begin);
    entry.devices_end = devices_.size();
  }

  const Memory& memory_;
  Arena arena_;
  bool made_ = false;
  ArenaEnd arena_end_;
  std::vector<Entry> blocks_;
  std::vector<Device> devices_;
};

// The owner of the handler whose header starts at `handler`, for a single
// look: a report keeps one Owners for all of its handlers.
template <typename Memory>
Owner owner_of(const Memory& memory, const Arena& arena, FarPtr handler) {
  return Owners<Memory>(memory, arena).of(handler);
}

}  // namespace census_report

#endif
