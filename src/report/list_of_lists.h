// Where a saved machine's DOS keeps its List of Lists, and so its memory
// arena (arena_walk.h); KVRLIST.COM asks DOS instead.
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
#ifndef CENSUS_REPORT_LIST_OF_LISTS_H
#define CENSUS_REPORT_LIST_OF_LISTS_H

#include <stdint.h>
#include <string.h>

#include "census/far_ptr.h"
#include "report/arena_walk.h"
#include "report/memory_reads.h"

namespace census_report {

// The arena of a dump, by the evidence for each List of Lists its NUL
// device headers give; `found` false when no place fits.
template <typename Memory>
Arena find_arena(const Memory& memory);

namespace detail {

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

}  // namespace census_report

#endif
