/*
 * Builds a DOS memory arena for the emulated machine and records beside it the owner a walk should
 * find for an address. Block-building calls store bytes by linear address and extend a text
 * description; blocks the walk should reach also go into a list. The expected owners come from
 * that list and the recorded names, never from reading the bytes back. Nothing reaches an image
 * until write copies the stored bytes, so the arena must be complete by then. The ready-made
 * arenas at the end have sizes that must meet the harness's own blocks exactly.
 */
#include "tests/emu8086/dos_arena.h"

#include <stdio.h>

#include <stdexcept>

#include "tests/support/list_of_lists.h"

namespace emu8086 {

namespace {

std::string hex4(uint16_t value) {
  char out[8];
  snprintf(out, sizeof out, "%04X", value);
  return out;
}

uint32_t linear_of(uint16_t segment, uint16_t offset) { return (uint32_t{segment} << 4) + offset; }

}  // namespace

// Entries {"A=1"} with path "C:\X" give A=1, 0, 0, 01, 00, C:\X, 0: the empty string ends the
// entries, and the word 1 announces the path. With an empty path the block stops after the second
// zero.
std::string environment_bytes(const std::vector<std::string>& entries, const std::string& path) {
  std::string out;
  for (const std::string& entry : entries) out += entry + '\0';
  out += '\0';
  // The explicit length 2 keeps the zero byte, at which a plain literal would end.
  if (!path.empty()) out += std::string("\x01\x00", 2) + path + '\0';
  return out;
}

DosArena::DosArena(census::FarPtr list_of_lists, uint16_t first, uint16_t upper, uint16_t nul_header)
    : list_of_lists_(list_of_lists), next_(first) {
  const uint32_t lol = linear_of(list_of_lists.segment, list_of_lists.offset);
  census_test::put_list_of_lists(
      lol, first, upper, [this](uint32_t linear, uint16_t value) { put_word(linear, value); },
      [this](uint32_t linear, const char* text) { bytes(linear, text); }, nul_header);
  // The rest of the NUL device's header: no next device, its strategy and
  // interrupt entries.
  const uint32_t nul = lol + nul_header;
  // FFFF:FFFF marks the last driver of the device chain. The word at offset 4 is not set here.
  put_word(nul, 0xFFFF);
  put_word(nul + 2, 0xFFFF);
  put_word(nul + 6, 0x1234);
  put_word(nul + 8, 0x1240);
  about_ = "list of lists at " + hex4(list_of_lists.segment) + ":" + hex4(list_of_lists.offset) + ", first block " +
           hex4(first) + ", upper memory " + hex4(upper) + "; blocks:";
}

// Stores low byte first and wraps each byte at 1 MiB. A later write to the same address replaces
// the earlier one.
void DosArena::put_word(uint32_t linear, uint16_t value) {
  bytes_[linear % MEGABYTE] = static_cast<uint8_t>(value);
  bytes_[(linear + 1) % MEGABYTE] = static_cast<uint8_t>(value >> 8);
}

DosArena& DosArena::bytes(uint32_t linear, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) bytes_[(linear + i) % MEGABYTE] = static_cast<uint8_t>(text[i]);
  return *this;
}

// Writes a 16-byte block header: type, owner, size in paragraphs, three zeros, then the name
// padded with zeros, so a name of 8 characters has no terminator. It leaves the list of walked
// blocks alone; callers decide whether the block counts.
void DosArena::put_block(uint16_t paragraph, uint8_t type, uint16_t owner, uint16_t size, const std::string& name) {
  if (name.size() > 8) throw std::invalid_argument("a block's name takes 8 bytes");
  const uint32_t at = uint32_t{paragraph} << 4;
  bytes_[at] = type;
  put_word(at + 1, owner);
  put_word(at + 3, size);
  bytes(at + 5, std::string(3, '\0'));
  bytes(at + 8, name + std::string(8 - name.size(), '\0'));
  std::string shown;
  for (char c : name) shown += c >= 0x21 && c <= 0x7E ? c : '.';
  about_ += " " + hex4(paragraph) + " " + (type >= 0x21 && type <= 0x7E ? std::string(1, static_cast<char>(type)) : "#") +
            " " + hex4(owner) + " " + hex4(size) + (name.empty() ? "" : " \"" + shown + "\"") + ";";
}

DosArena& DosArena::then(char type, uint16_t owner, uint16_t size, const std::string& name) {
  return then_at(next_, type, owner, size, name);
}

// Unlike then, this can leave a gap, as before upper memory; later blocks follow on from here.
DosArena& DosArena::then_at(uint16_t paragraph, char type, uint16_t owner, uint16_t size, const std::string& name) {
  if (damage_ != Damage::NONE) throw std::logic_error("no block of the walk lies behind a damaged one");
  put_block(paragraph, static_cast<uint8_t>(type), owner, size, name);
  walked_.push_back(Block{paragraph, owner, size});
  // The header takes one paragraph besides the size: a block at 02D1h of 072Eh paragraphs puts the
  // next at 0A00h.
  next_ = static_cast<uint16_t>(paragraph + 1 + size);
  return *this;
}

// Neither the walked list nor the next paragraph changes, so owner_at ignores this block.
DosArena& DosArena::stray(uint16_t paragraph, char type, uint16_t owner, uint16_t size, const std::string& name) {
  about_ += " (not walked)";
  put_block(paragraph, static_cast<uint8_t>(type), owner, size, name);
  return *this;
}

// The header is written but not added to the walked blocks, so owner_at gives its memory no owner.
// After this call then and then_at throw.
DosArena& DosArena::damaged(uint16_t paragraph, Damage damage, uint8_t type, uint16_t size) {
  damage_ = damage;
  damaged_block_ = paragraph;
  about_ += " damaged:";
  put_block(paragraph, type, DOS_OWNER, size, "");
  return *this;
}

// Sub-blocks lie inside the parent's memory, the first header one paragraph past the parent's.
// Untrusted ones are written all the same but not recorded, so owner_at is expected to answer
// "DOS" for them.
DosArena& DosArena::sub_blocks(uint16_t parent, const std::vector<SubBlockSpec>& subs, bool trusted) {
  uint32_t at = uint32_t{parent} + 1;
  about_ += " sub-blocks of " + hex4(parent) + (trusted ? "" : " (not trusted)") + ":";
  for (const SubBlockSpec& sub : subs) {
    if (sub.name.size() > 8) throw std::invalid_argument("a sub-block's name takes 8 bytes");
    const uint32_t data = sub.data_at_itself ? at : at + 1;
    bytes_[at << 4] = static_cast<uint8_t>(sub.type);
    put_word((at << 4) + 1, static_cast<uint16_t>(data));
    put_word((at << 4) + 3, sub.size);
    bytes((at << 4) + 5, std::string(3, '\0'));
    bytes((at << 4) + 8, sub.name + std::string(8 - sub.name.size(), '\0'));
    const uint32_t end = data + sub.size;
    // The recorded range starts at the sub-block's header, so the header counts as the device's
    // too. This end is also where the next header goes.
    if (trusted && !sub.owner.empty()) devices_.push_back(Device{at << 4, end << 4, sub.owner});
    about_ += " " + hex4(static_cast<uint16_t>(at)) + " " + sub.type + " " + hex4(sub.size) + " \"" + sub.name + "\";";
    at = end;
  }
  return *this;
}

DosArena& DosArena::psp(uint16_t segment, uint16_t environment) {
  const uint32_t at = uint32_t{segment} << 4;
  bytes(at, "\xCD\x20");
  put_word(at + 0x2C, environment);
  return *this;
}

DosArena& DosArena::name_owner(uint16_t owner, const std::string& name) {
  owner_names_[owner] = name;
  return *this;
}

void DosArena::write(census_image::ImageBuilder& image) const {
  for (const auto& byte : bytes_) {
    image.put_byte(census::make_far_ptr(static_cast<uint16_t>(byte.first >> 4), byte.first & 15), byte.second);
  }
}

// The first walked block whose memory holds the address decides. Addresses in a block header, or
// outside every walked block, give "-".
std::string DosArena::owner_at(uint32_t linear) const {
  if (linear >= MEGABYTE) return "HMA";
  for (const Block& block : walked_) {
    // For a block at 02D1h of 072Eh paragraphs this accepts 2D20h to 9FFFh. A block of size 0
    // matches nothing.
    if (linear < (uint32_t{block.paragraph} + 1) * 16 || linear >= (uint32_t{block.paragraph} + 1 + block.size) * 16) {
      continue;
    }
    if (block.owner == FREE_OWNER) return "free";
    if (block.owner == DOS_OWNER) {
      for (const Device& device : devices_) {
        if (device.begin <= linear && linear < device.end) return device.owner;
      }
      return "DOS";
    }
    // These reserved owners are tested before the name lookup, so a name given to one of them is
    // not used.
    if (block.owner == 6) return "XMS UMB";
    if (block.owner == 7) return "excluded";
    if (block.owner >= 0xFFF7) return "memory manager";
    const auto name = owner_names_.find(block.owner);
    // An owner that name_owner was not told about, such as 0040h in dosbox_like_arena, shows as
    // "?".
    return name == owner_names_.end() ? "?" : name->second;
  }
  return "-";
}

std::string DosArena::damage_line() const {
  switch (damage_) {
    case Damage::NONE: return "";
    case Damage::NOT_A_BLOCK: return "arena: damaged at " + hex4(damaged_block_) + "h (not an M or Z block)";
    case Damage::SIZE: return "arena: damaged at " + hex4(damaged_block_) + "h (its size runs past FFFFh)";
  }
  return "";
}

std::string DosArena::describe() const { return about_; }

// Call this when the next free paragraph is just below ENVIRONMENT_SEGMENT. The first block then
// holds the environment and ends where the program's header must stand, at PROGRAM_SEGMENT - 1;
// the second runs up to TOP_OF_MEMORY.
void add_harness_blocks(DosArena& arena, char type, const std::string& name) {
  if (arena.next_paragraph() != ENVIRONMENT_SEGMENT - 1) throw std::logic_error("the arena must reach the harness");
  arena.then('M', PROGRAM_SEGMENT, static_cast<uint16_t>(PROGRAM_SEGMENT - ENVIRONMENT_SEGMENT - 1))
      .then(type, PROGRAM_SEGMENT, static_cast<uint16_t>(TOP_OF_MEMORY - PROGRAM_SEGMENT), name);
  if (!name.empty() && name[0] != '\0') arena.name_owner(PROGRAM_SEGMENT, name);
}

DosArena dosbox_like_arena() {
  // Each value is the paragraph after its owner's main header, so it depends on the sizes of the
  // blocks before it. Resizing one means adjusting the others.
  constexpr uint16_t ALPHA = 0x02D2, BETA = 0x0A12, GAMMA = 0x4801, DELTA = 0xD001;
  DosArena arena(census::make_far_ptr(0x0240, 0x0026), 0x02B0, TOP_OF_MEMORY);
  arena.then('M', DOS_OWNER, 0x0001, "SC")
      .then('M', FREE_OWNER, 0x0004)
      .then('M', 0x0040, 0x0010)
      .then('M', ALPHA, 0x0008)  // ALPHA's environment at 02C9h
      .then('M', ALPHA, 0x072E, "ALPHA")
      .then('M', BETA, 0x0010)  // BETA's environment at 0A01h
      .then('M', BETA, 0x0DEE)  // no name in the block: the path names it
      .then('M', ALPHA, 0x0FFF)  // more of ALPHA's memory, named from ALPHA's own block
      .then('M', DOS_OWNER, 0x0FFF)
      .then('M', FREE_OWNER, 0x0FFF)
      .then('M', GAMMA, 0x1FFF, "GAMMA")
      .then('M', FREE_OWNER, 0x17FC);
  add_harness_blocks(arena, 'Z', "KVRLIST");
  // DELTA's D001h holds only while TOP_OF_MEMORY + 1 + 3000h comes to D000h.
  arena.then_at(TOP_OF_MEMORY, 'M', DOS_OWNER, 0x3000, "SC")
      .then('M', DELTA, 0x0100, "DELTA")
      .then('Z', FREE_OWNER, 0x1EFE);
  // The environment words must match the blocks above: segment 02C9h is linear 2C90h. GAMMA and
  // DELTA have none, so only their block names identify them.
  arena.psp(ALPHA, 0x02C9)
      .bytes(0x2C90, environment_bytes({"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM"}, "C:\\ALPHA.COM"))
      .psp(BETA, 0x0A01)
      .bytes(0xA010, environment_bytes({"COMSPEC=Z:\\COMMAND.COM"}, "A:\\DRIVERS.D\\BETA.COM"))
      .psp(GAMMA, 0)
      .psp(DELTA, 0)
      .name_owner(ALPHA, "ALPHA")
      .name_owner(BETA, "BETA")
      .name_owner(GAMMA, "GAMMA")
      .name_owner(DELTA, "DELTA");
  // Below the first block, as DOSBox leaves its shell: blocks that chain
  // into it but that no walk from the list of lists reaches.
  arena.stray(0x0258, 'M', 0x0259, 0x0012, "COMMAND").stray(0x026B, 'M', 0x0259, 0x0044);
  return arena;
}

DosArena arena_above_70000() {
  DosArena arena(census::make_far_ptr(0x7000, 0x0100), 0x7020, NO_UPPER_MEMORY);
  // Sized so that the next paragraph is ENVIRONMENT_SEGMENT - 1, as add_harness_blocks demands.
  arena.then('M', DOS_OWNER, static_cast<uint16_t>(ENVIRONMENT_SEGMENT - 1 - 0x7020 - 1), "SD");
  add_harness_blocks(arena, 'Z', "KVRLIST");
  return arena;
}

}  // namespace emu8086
