// Who owns a driver header: the owner column of the chain report.
// KVRLIST.COM applies the same rule on the DOS machine itself, routine for
// routine, so both name the same owner for every handler; neither asks DOS its version (DR-DOS 5 and 6 say 3.31,
// SETVER changes the answer), so the rule reads only what memory shows.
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
// The owners of one report come from one table of the arena's blocks (at
// most 65,536, one per paragraph; arena_walk.h), made at the first owner
// asked for, so that owners cost time in proportion to handlers and blocks,
// in bounded memory.
#ifndef CENSUS_REPORT_OWNERS_H
#define CENSUS_REPORT_OWNERS_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "census/far_ptr.h"
#include "report/arena_walk.h"
#include "report/memory_reads.h"

namespace census_report {

using census::FarPtr;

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

// The owners of the headers in one memory, each from the arena's table of
// blocks (made at the first one asked for) and from the sub-blocks of the
// DOS block holding it (read at the first header in that block).
template <typename Memory>
class Owners {
 public:
  Owners(const Memory& memory, const Arena& arena) : memory_(memory), arena_(arena) {}

  Owner of(FarPtr handler) { return at(census::linear_address(handler)); }

  // The owner of the memory at linear `linear`, as read.
  Owner at(uint32_t linear);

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
  Owner owner_named(uint16_t owner);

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
  bool program_path_name(uint16_t owner, char (&name)[15]);

  Owner dos_owner(Entry& entry, uint16_t paragraph);

  void read_sub_blocks(Entry& entry);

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
Owner owner_of(const Memory& memory, const Arena& arena, FarPtr handler);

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

template <typename Memory>
Owner Owners<Memory>::at(uint32_t linear) {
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

template <typename Memory>
Owner Owners<Memory>::owner_named(uint16_t owner) {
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

template <typename Memory>
bool Owners<Memory>::program_path_name(uint16_t owner, char (&name)[15]) {
  if (detail::far_byte(memory_, owner, 0) != 0xCD || detail::far_byte(memory_, owner, 1) != 0x20) return false;
  const uint16_t environment = detail::far_word(memory_, owner, detail::PSP_ENVIRONMENT);
  if (environment == 0) return false;
  const size_t index = block_at(static_cast<uint16_t>(environment - 1));
  if (index == blocks_.size() || blocks_[index].block.owner != owner) return false;
  return detail::name_from_program_path(memory_, environment, uint32_t{blocks_[index].block.size} * 16, name);
}

template <typename Memory>
Owner Owners<Memory>::dos_owner(Entry& entry, uint16_t paragraph) {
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

template <typename Memory>
void Owners<Memory>::read_sub_blocks(Entry& entry) {
  entry.sub_blocks_read = true;
  entry.devices_begin = entry.devices_end = devices_.size();
  if (!detail::may_hold_sub_blocks(memory_, entry.block)) return;
  const bool trusted = detail::walk_sub_blocks(memory_, entry.block, [&](const detail::SubBlock& sub) {
    if (detail::is_driver_sub_block(sub.type)) devices_.push_back(Device{sub.paragraph, sub.end});
  });
  if (!trusted) devices_.resize(entry.devices_begin);
  entry.devices_end = devices_.size();
}

template <typename Memory>
Owner owner_of(const Memory& memory, const Arena& arena, FarPtr handler) {
  return Owners<Memory>(memory, arena).of(handler);
}

}  // namespace census_report

#endif
