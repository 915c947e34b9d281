#include "tests/emu8086/random_machine.h"

#include "tests/emu8086/comparison.h"
#include "tests/emu8086/dos_arena.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "census/driver_chain.h"
#include "census/service_vector.h"
#include "census/text.h"
#include "platform/environment_block.h"
#include "tests/census/service_vector_cases.h"
#include "tools/image/image_builder.h"

namespace emu8086 {

namespace {

using census::FarPtr;
using census::make_far_ptr;

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>(engine_() % bound); }
  bool chance(uint32_t percent) { return below(100) < percent; }
  uint16_t word() { return static_cast<uint16_t>(engine_()); }
  uint8_t byte() { return static_cast<uint8_t>(engine_()); }
  template <typename T>
  const T& pick(const std::vector<T>& from) { return from[below(static_cast<uint32_t>(from.size()))]; }

 private:
  std::mt19937_64 engine_;
};

std::string random_digits(Random& random, uint32_t count) {
  static const char digits[] = "0123456789ABCDEFabcdef";
  std::string out;
  for (uint32_t i = 0; i < count; ++i) out += digits[random.below(sizeof digits - 1)];
  return out;
}

std::string random_value(Random& random) {
  static const std::vector<std::string> usual = {"66", "67", "FF", "100", "2000", "-1", "4066", "3FFF", "0", "8000"};
  if (random.chance(25)) return random.pick(usual);
  static const std::vector<std::string> spaces = {"", "", "", " ", "\t", "  ", "\r\n"};
  static const std::vector<std::string> signs = {"", "", "", "+", "-", "--", "+-"};
  static const std::vector<std::string> prefixes = {"", "", "0x", "0X", "x", "00x"};
  static const std::vector<std::string> tails = {"", "", "", " ", "Z", "=1", "g", "\xA0", " 5"};
  return random.pick(spaces) + random.pick(signs) + random.pick(prefixes) + random_digits(random, random.below(12)) +
         random.pick(tails);
}

std::vector<std::string> random_entries(Random& random) {
  static const std::vector<std::string> others = {"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM", "A=1",
                                                  "KVR DSX=5", "kvr ds=4", "KVR DS", "KVR D=3", "KVR  DS=2"};
  std::vector<std::string> entries;
  const uint32_t count = random.below(4);
  for (uint32_t i = 0; i < count; ++i) entries.push_back(random.pick(others));
  if (random.chance(70)) {
    entries.insert(entries.begin() + random.below(count + 1), "KVR DS=" + random_value(random));
  }
  if (random.chance(10)) entries.push_back("KVR DS=" + random_value(random));
  return entries;
}

// Entries up to near the segment's end, then "KVR DS=" and a value that may
// run up to offset FFFFh with no terminator.
EnvironmentBlock block_at_the_segment_end(Random& random, std::string& about) {
  std::string bytes;
  while (bytes.size() < 0xFF00) bytes += std::string("PATH=C:\\DOS") + '\0';
  bytes.resize(0xFF00 + random.below(0xF8));
  bytes.back() = '\0';
  const std::string value = random_value(random) + random_digits(random, random.below(300));
  bytes += "KVR DS=" + value;
  bytes += std::string(2, '\0');
  if (bytes.size() > SEGMENT_SIZE) bytes.resize(SEGMENT_SIZE);
  about += " a block filled to " + std::to_string(bytes.size() - value.size() - 9) + " bytes, then " +
           census_cases::quoted("KVR DS=" + value) + " (cut at 64 KiB)";
  return EnvironmentBlock::from_bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Random entries in a block (after them the program's `path`, unless it is
// empty), or now and then no block, or a block filled to the segment's end;
// `holds_path` says whether the path is there.
EnvironmentBlock random_environment(Random& random, const std::string& path, std::string& about,
                                    bool* holds_path = nullptr) {
  const std::vector<std::string> entries = random_entries(random);
  const uint32_t block_kind = random.below(100);
  if (holds_path) *holds_path = block_kind >= 6;
  about += block_kind >= 1 && block_kind < 6 ? "no environment block" : "environment:";
  if (block_kind < 1) return block_at_the_segment_end(random, about);
  if (block_kind < 6) return EnvironmentBlock::none();
  for (const std::string& entry : entries) about += " " + census_cases::quoted(entry);
  if (!path.empty()) about += ", path " + path;
  const std::string bytes = environment_bytes(entries, path);
  return EnvironmentBlock::from_bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The bytes of memory already spoken for, by linear address (mod 1 MiB).
// Headers go above the vector table and below the harness's segments, or
// also above them, in upper memory, when `upper_memory`.
class Reservations {
 public:
  explicit Reservations(bool upper_memory = false) : upper_memory_(upper_memory) {}
  static uint32_t linear(FarPtr at) { return census::linear_address(at) % MEGABYTE; }

  bool free(FarPtr at, uint16_t from, uint16_t to) const {
    for (uint16_t k = from; k < to; ++k) {
      const uint32_t address = linear(census::plus(at, k));
      if (address < 0x400 || taken(address)) return false;
      if (address >= HARNESS_AREA && (!upper_memory_ || address < uint32_t{TOP_OF_MEMORY} << 4)) return false;
    }
    return true;
  }
  bool taken(uint32_t address) const { return taken_.count(address) != 0; }
  static bool in_harness(FarPtr header) {
    for (uint16_t k = 0; k < census::HEADER_LENGTH + 1; ++k) {
      const uint32_t address = linear(census::plus(header, k));
      if (address >= HARNESS_AREA && address < uint32_t{TOP_OF_MEMORY} << 4) return true;
    }
    return false;
  }
  void take(FarPtr at, uint16_t from, uint16_t to) {
    for (uint16_t k = from; k < to; ++k) taken_.insert(linear(census::plus(at, k)));
  }
  void take(uint32_t address) { taken_.insert(address % MEGABYTE); }

 private:
  bool upper_memory_;
  std::set<uint32_t> taken_;
};

FarPtr random_place(Random& random) {
  const uint16_t offset = random.chance(25) ? static_cast<uint16_t>(0xFFE0 + random.below(32)) : random.word();
  return make_far_ptr(random.word(), offset);
}

std::string text(FarPtr at) {
  char out[16];
  snprintf(out, sizeof out, "%04X:%04X", at.segment, at.offset);
  return out;
}

uint32_t random_length(Random& random) {
  const uint32_t roll = random.below(100);
  if (roll < 60) return random.below(9);
  if (roll < 92) return 9 + random.below(32);
  return 41 + random.below(260);
}

// A chain of random length at random free places hung on `number`, ending
// in one of the ways a chain ends; `shifted_signatures` also lets it end at
// a header whose signature stands one byte early or late.
void hang_random_chain(Random& random, Reservations& reserved, uint16_t number, bool shifted_signatures,
                       census_image::ImageBuilder& image, std::string& about) {
  std::vector<FarPtr> handlers;
  const uint32_t length = random_length(random);
  for (uint32_t tries = 0; handlers.size() < length && tries < length * 20; ++tries) {
    const FarPtr place = random_place(random);
    if (!reserved.free(place, census::LINK_OFFSET, census::HEADER_LENGTH)) continue;
    reserved.take(place, census::LINK_OFFSET, census::HEADER_LENGTH);
    handlers.push_back(place);
  }
  std::vector<uint8_t> units;
  const bool all_full = random.chance(10);
  for (size_t i = 0; i < handlers.size(); ++i) units.push_back(all_full ? 255 : random.byte());

  FarPtr end = random_place(random);
  // KVRLIST.COM keeps its buffer in its own segment: a chain that ended
  // there would read what the program wrote, which proves nothing.
  while (shifted_signatures && reserved.in_harness(end)) end = random_place(random);
  std::string ending = "a link to " + text(end);
  const uint32_t kind = random.below(100);
  if (kind < 10) {
    end = make_far_ptr(0, 0);
    ending = "a link to 0000:0000";
  } else if (kind < 55 && !handlers.empty()) {
    const uint32_t back = random.below(static_cast<uint32_t>(handlers.size()));
    end = handlers[back];
    ending = "a loop back to handler " + std::to_string(back);
  } else if (kind < 62 && !handlers.empty()) {
    const uint32_t back = random.below(static_cast<uint32_t>(handlers.size()));
    const FarPtr target = handlers[back];
    if (target.offset >= 16 && target.segment < 0xFFFF) {
      end = make_far_ptr(static_cast<uint16_t>(target.segment + 1), static_cast<uint16_t>(target.offset - 16));
      ending = "a loop through an alias of handler " + std::to_string(back);
    }
  }
  image.put_chain(number, handlers, units, end);
  if (random.chance(15) && !handlers.empty()) {
    const uint32_t spoiled = random.below(static_cast<uint32_t>(handlers.size()));
    const uint16_t at = static_cast<uint16_t>(census::SIGNATURE_OFFSET + random.below(census::SIGNATURE_LENGTH));
    const uint8_t byte = random.chance(30) ? 0 : random.byte();
    image.put_byte(census::plus(handlers[spoiled], at), byte);
    ending += ", signature byte " + std::to_string(at) + " of handler " + std::to_string(spoiled) + " set to " +
              std::to_string(byte);
  }
  if (shifted_signatures && random.chance(8) && ending.rfind("a link to ", 0) == 0 &&
      reserved.free(end, census::LINK_OFFSET, census::HEADER_LENGTH + 1)) {
    // The signature one byte early or late, and a link on to the chain's
    // first handler or to zeros: a near miss, with what lies beyond it.
    const bool early = random.chance(50);
    const FarPtr beyond = handlers.empty() || random.chance(30) ? make_far_ptr(0, 0) : handlers.front();
    image.put_far_ptr(census::plus(end, census::LINK_OFFSET), beyond)
        .put_bytes(census::plus(end, early ? 13 : 15), census::DRIVER_SIGNATURE);
    reserved.take(end, census::LINK_OFFSET, census::HEADER_LENGTH + 1);
    ending += early ? ", whose signature stands one byte early" : ", whose signature stands one byte late";
  }
  char head[64];
  snprintf(head, sizeof head, "; vector %04Xh; %zu handlers:", number, handlers.size());
  about += head;
  for (size_t i = 0; i < handlers.size() && i < 12; ++i) about += " " + text(handlers[i]) + "/" + std::to_string(units[i]);
  if (handlers.size() > 12) about += " ...";
  about += "; ending in " + ending;
}


// ---- DOS arenas ----

struct BlockSpec {
  uint16_t paragraph;
  char type;
  uint16_t owner;
  uint16_t size;
  std::string name;
  bool jump = false;  // reached through the upper-memory word, not from the block before
};

// 1 to 8 of the bytes a DOS name may hold, 21h-7Eh but . " / \ [ ] : | < > + = ; , * ?
std::string random_name(Random& random) {
  static const std::string not_in_names = ".\"/\\[]:|<>+=;,*?";
  std::string name;
  for (uint32_t i = 0, length = 1 + random.below(8); i < length;) {
    const char byte = static_cast<char>(0x21 + random.below(0x5E));
    if (not_in_names.find(byte) != std::string::npos) continue;
    name += byte;
    ++i;
  }
  return name;
}

// Bytes 8-15 that hold no name, so that the owner is named from its
// environment's program path.
std::string random_bad_name(Random& random) {
  static const std::vector<std::string> bad = {"", "", std::string("\0ALPHA", 6), "AB CD", "\xC4"
                                                                                        "BC",
                                               "ab\x7F", "\x01X", " LEAD", "C:\\DOS", "A.B", "X=1"};
  return random.pick(bad);
}

struct PathCase {
  std::string path;
  std::string name;  // "?" where the path names no program
};

const std::vector<PathCase>& path_cases() {
  static const std::vector<PathCase> cases = {
      {"C:\\DRIVERS\\ALPHA.COM", "ALPHA"},
      {"A:BETA.EXE", "BETA"},
      {"C:\\GAMMA", "GAMMA"},
      {"C:\\D.X\\DELTA.SYS", "DELTA"},
      {"C:\\UTIL\\eps.com", "eps"},
      {"D:\\A\\B\\C\\12345678.EXE", "12345678"},
      {"C:\\" + std::string(115, 'F') + "\\NAME.COM", "NAME"},  // 127 bytes, its NUL at the last place allowed
      {"C:\\" + std::string(116, 'F') + "\\NAME.COM", "?"},     // 128 bytes
      {"C:\\TOOLS\\.COM", "?"},
      {"C:\\LONGNAMEX.COM", "?"},
      {"C:\\SP ACE.COM", "?"},
      {"C:\\TOOLS\\", "?"},
  };
  return cases;
}

// What the blocks of one random arena hold besides their control blocks.
struct ArenaPlan {
  std::vector<BlockSpec> blocks;  // in the walk's order
  std::vector<std::pair<uint16_t, std::string>> owners;
  std::vector<std::pair<uint32_t, std::string>> bytes;
  std::vector<uint16_t> programs;  // PSPs that have a name
  std::map<uint16_t, std::string> path_names;  // what names each when its own block does not
  struct SubBlocks {
    uint16_t parent;
    std::vector<emu8086::SubBlockSpec> subs;
    bool trusted;
  };
  std::vector<SubBlocks> sub_blocks;
  std::string about;

  void psp(uint16_t segment, uint16_t environment) {
    bytes.push_back({uint32_t{segment} << 4, "\xCD\x20"});
    bytes.push_back({(uint32_t{segment} << 4) + 0x2C,
                     std::string{static_cast<char>(environment), static_cast<char>(environment >> 8)}});
  }
};

// A program's blocks at `at`: now and then its environment's block of
// 10h paragraphs first, then its own block, its PSP right behind the
// control block, named in the block or by its environment's path.  The path
// names it only while the environment's block is still its own: a freed
// environment (free, or another program's by now) leaves it unnamed.
void plan_program(Random& random, BlockSpec& block, ArenaPlan& plan) {
  const bool has_environment = random.chance(88);
  BlockSpec* own = &block;
  if (has_environment) {
    plan.blocks.push_back(BlockSpec{block.paragraph, 'M', 0, 0x0010, ""});
    own = &plan.blocks.back();
    block = BlockSpec{static_cast<uint16_t>(block.paragraph + 0x11), 'M', 0, static_cast<uint16_t>(block.size - 0x11), ""};
  }
  const uint16_t psp = static_cast<uint16_t>(block.paragraph + 1);
  const uint16_t environment = has_environment ? static_cast<uint16_t>(own->paragraph + 1) : 0;
  block.owner = psp;
  const bool named = random.chance(55);
  block.name = named ? random_name(random) : random_bad_name(random);
  std::string expected = named ? block.name : "?";
  if (has_environment) {
    const uint32_t fate = random.below(100);  // <80 its own, <90 freed, else another program's
    own->owner = fate < 80 ? psp : fate < 90 || plan.programs.empty() ? FREE_OWNER : random.pick(plan.programs);
    const PathCase& path = random.pick(path_cases());
    std::vector<std::string> entries;
    for (uint32_t i = random.below(3); i > 0; --i) entries.push_back(random.pick(std::vector<std::string>{"PATH=C:\\", "A=1", "PROMPT=$P$G"}));
    plan.bytes.push_back({uint32_t{environment} << 4, environment_bytes(entries, path.path)});
    if (fate < 80) plan.path_names[psp] = path.name;
    if (!named && fate < 80) expected = path.name;
  }
  plan.path_names.emplace(psp, "?");
  plan.psp(psp, environment);
  plan.owners.push_back({psp, expected});
  plan.programs.push_back(psp);
}

// The sub-blocks of a DOS block of `size` paragraphs at `parent`, as
// CONFIG.SYS leaves them: drivers (D, I) named in their headers, the tables
// of the other types; now and then one that runs past the parent, so that
// none is trusted.
void plan_sub_blocks(Random& random, uint16_t parent, uint16_t size, ArenaPlan& plan) {
  static const std::string types = "DEIFXCBLSTM";
  ArenaPlan::SubBlocks subs{parent, {}, true};
  const bool dr_dos = random.chance(30);
  uint32_t at = uint32_t{parent} + 1;
  const uint32_t end = uint32_t{parent} + 1 + size;
  for (uint32_t count = random.below(6); count > 0 && at + 2 < end; --count) {
    const char type = random.chance(50) ? 'D' : types[random.below(static_cast<uint32_t>(types.size()))];
    const uint32_t data = dr_dos ? at : at + 1;
    const uint16_t sub_size = static_cast<uint16_t>(1 + random.below(std::min<uint32_t>(end - data - 1, 0x400)));
    const bool named = random.chance(80);
    std::string name = named ? random_name(random) : random_bad_name(random);
    if (name.size() == 8 && dr_dos) name.resize(7);  // DR-DOS: 7 bytes and a NUL
    std::string owner;
    if (type == 'D' || type == 'I') owner = named ? name + " (device)" : "?";
    subs.subs.push_back(emu8086::SubBlockSpec{type, dr_dos, sub_size, name, owner});
    at = data + sub_size;
  }
  if (!subs.subs.empty() && random.chance(10)) {
    emu8086::SubBlockSpec& last = subs.subs.back();
    last.size = static_cast<uint16_t>(last.size + (end - at) + 1 + random.below(0x10));  // past the parent's end
    subs.trusted = false;
  }
  if (at < end) plan.bytes.push_back({at << 4, std::string(1, '\0')});  // no more sub-blocks
  plan.sub_blocks.push_back(subs);
}

// Blocks of every kind laid out from paragraph `from` to `to` (the last
// ends there), `count` of them at most.
void plan_blocks(Random& random, uint32_t from, uint32_t to, uint32_t count, bool bios_owner, ArenaPlan& plan) {
  std::set<uint32_t> starts = {from};
  for (uint32_t i = 1; i < count; ++i) starts.insert(from + 1 + random.below(to - from - 1));
  for (auto at = starts.begin(); at != starts.end(); ++at) {
    const auto next = std::next(at);
    const uint32_t end = next == starts.end() ? to : *next;
    BlockSpec block{static_cast<uint16_t>(*at), 'M', FREE_OWNER, static_cast<uint16_t>(end - *at - 1), ""};
    const uint32_t roll = random.below(100);
    if (roll < 20) {
      block.owner = FREE_OWNER;
    } else if (roll < 32) {
      block.owner = DOS_OWNER;
      block.name = random.pick(std::vector<std::string>{"", "SC", "SD", "SD", "SD      "});
      if (!block.name.empty() && block.size >= 4) plan_sub_blocks(random, block.paragraph, block.size, plan);
    } else if (roll < 36) {
      block.owner = random.pick(std::vector<uint16_t>{6, 7, 0xFFF7, 0xFFFA, 0xFFFF});  // memory managers' own
    } else if (roll < 72 && block.size >= 0x30) {
      plan_program(random, block, plan);
    } else if (roll < 88 && !plan.programs.empty()) {
      block.owner = random.pick(plan.programs);  // named from the owner's own block, not this one
    } else if (bios_owner) {
      block.owner = 0x0040;  // no PSP there, no block at 003Fh: "?"
    }
    plan.blocks.push_back(block);
  }
}

// A random arena: the list of lists low in memory, conventional memory in
// random blocks up to the harness's environment and KVRLIST's own block,
// upper memory behind the link at TOP_OF_MEMORY reached with the link state
// off or on (or none, or an upper-memory word the walk does not follow),
// now and then a damaged block and blocks below the first that no walk
// reaches.  `harness_name` is the name the program's own block carries and
// `harness_owner` what a report calls its owner, `path_owner` what it calls
// it when its block is damaged (by its environment's path alone).
DosArena random_arena(Random& random, const std::string& harness_name, const std::string& harness_owner,
                      const std::string& path_owner) {
  ArenaPlan plan;
  // Named with an offset of 20h-2Fh, as DOS names it (0026h): ES:BX-2 then
  // lies in the same segment as the linear address LoL - 2 that a dump is
  // read at.
  const uint32_t list = 0x500 + 2 * random.below(0x400);
  const census::FarPtr list_of_lists =
      census::make_far_ptr(static_cast<uint16_t>((list >> 4) - 2), static_cast<uint16_t>((list & 15) + 0x20));
  const uint32_t above_list = (list + 0x68) / 16 + 1;
  const bool strays = random.chance(30);
  const uint32_t first = above_list + (strays ? 0x20 : 0) + random.below(0x100);
  const bool bios_owner = random.chance(50);
  if (bios_owner) {
    plan.bytes.push_back({0x3F0, std::string(1, '\0')});
    plan.bytes.push_back({0x400, std::string(2, '\0')});
  }

  plan_blocks(random, first, ENVIRONMENT_SEGMENT - 1, 1 + random.below(12), bios_owner, plan);
  const uint32_t upper_kind = random.below(100);  // <25 none, <60 link off, <85 link on, <95 not followed, else below
  plan.blocks.push_back({static_cast<uint16_t>(ENVIRONMENT_SEGMENT - 1), 'M', PROGRAM_SEGMENT,
                         static_cast<uint16_t>(PROGRAM_SEGMENT - ENVIRONMENT_SEGMENT - 1), ""});
  plan.blocks.push_back({static_cast<uint16_t>(PROGRAM_SEGMENT - 1), upper_kind >= 60 && upper_kind < 85 ? 'M' : 'Z',
                         PROGRAM_SEGMENT, static_cast<uint16_t>(TOP_OF_MEMORY - PROGRAM_SEGMENT), harness_name});
  plan.owners.push_back({PROGRAM_SEGMENT, harness_owner});
  plan.path_names[PROGRAM_SEGMENT] = path_owner;
  uint16_t upper = NO_UPPER_MEMORY;
  if (upper_kind >= 25 && upper_kind < 85) {
    upper = TOP_OF_MEMORY;
    const uint16_t system = static_cast<uint16_t>(0x100 + random.below(0x3000));
    plan.blocks.push_back({TOP_OF_MEMORY, 'M', DOS_OWNER, system, "SC", upper_kind < 60});
    const uint32_t from = uint32_t{TOP_OF_MEMORY} + 1 + system;
    const uint32_t to = std::min<uint32_t>(0x10000, from + 0x100 + random.below(0x4000));
    plan_blocks(random, from, to, 1 + random.below(5), false, plan);
    plan.blocks.back().type = 'Z';
    plan.about += upper_kind < 60 ? " upper memory, link off;" : " upper memory, link on;";
  } else if (upper_kind >= 85 && upper_kind < 95) {
    upper = TOP_OF_MEMORY;
    plan.bytes.push_back({uint32_t{TOP_OF_MEMORY} << 4, std::string(1, '\0')});
    plan.about += " an upper-memory word at no block;";
  } else if (upper_kind >= 95) {
    upper = static_cast<uint16_t>(first + random.below(TOP_OF_MEMORY - first));
    plan.about += " an upper-memory word below the end of conventional memory;";
  }

  DosArena arena(list_of_lists, static_cast<uint16_t>(first), upper);
  if (strays) {
    const uint16_t stray = static_cast<uint16_t>(first - 0x12);
    arena.stray(stray, 'M', static_cast<uint16_t>(stray + 1), 0x11, "COMMAND");
  }
  // A damaged block now and then; the first block may only be damaged in
  // its size, as a first block that is none would leave the report no arena.
  size_t damaged = plan.blocks.size();
  if (random.chance(15)) damaged = random.below(static_cast<uint32_t>(plan.blocks.size()));
  for (size_t i = 0; i < plan.blocks.size(); ++i) {
    const BlockSpec& b = plan.blocks[i];
    if (i < damaged) {
      b.jump ? arena.then_at(b.paragraph, b.type, b.owner, b.size, b.name) : arena.then(b.type, b.owner, b.size, b.name);
    } else if (i == damaged) {
      // The first block is named by the list of lists: only its size can
      // be damaged.
      if (b.jump) {
        // Upper memory's root, damaged, is not followed: the walk ends at
        // the last conventional block, and reports nothing.
        const uint16_t size = static_cast<uint16_t>(0x10000 - b.paragraph + random.below(b.paragraph));
        arena.stray(b.paragraph, b.type, b.owner, size, b.name);
        plan.about += " upper memory's root damaged;";
      } else if (i > 0 && random.chance(50)) {
        static const std::vector<uint8_t> types = {0, 'm', 'z', 'N', 0xFF, 0x4C, 0x5B};
        arena.damaged(b.paragraph, DosArena::Damage::NOT_A_BLOCK, random.pick(types), b.size);
      } else {
        const uint32_t least = 0x10000 - b.paragraph - (b.type == 'M' ? 1 : 0);
        const uint16_t size = static_cast<uint16_t>(least + random.below(0x10000 - least));
        arena.damaged(b.paragraph, DosArena::Damage::SIZE, static_cast<uint8_t>(b.type), size);
      }
    } else {
      arena.stray(b.paragraph, b.type, b.owner, b.size, b.name);
    }
  }
  for (const auto& bytes : plan.bytes) arena.bytes(bytes.first, bytes.second);
  for (const auto& subs : plan.sub_blocks) arena.sub_blocks(subs.parent, subs.subs, subs.trusted);
  for (const auto& owner : plan.owners) arena.name_owner(owner.first, owner.second);
  // A program whose own block is the damaged one is named by its path alone.
  if (damaged < plan.blocks.size()) {
    const auto fallback = plan.path_names.find(static_cast<uint16_t>(plan.blocks[damaged].paragraph + 1));
    if (fallback != plan.path_names.end() && plan.blocks[damaged].owner == fallback->first) {
      arena.name_owner(fallback->first, fallback->second);
    }
  }
  return arena;
}

}  // namespace

uint64_t machine_seed(uint64_t base, uint64_t index) {
  uint64_t z = base + 0x9E3779B97F4A7C15ull * (index + 1);  // splitmix64
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

RandomMachine random_machine(uint64_t seed) {
  Random random(seed);
  RandomMachine out;
  std::string& about = out.description;

  out.setup.junk_seed = seed;
  out.setup.environment = random_environment(random, "", about);

  uint16_t number = vector_selected_by(out.setup.environment);
  if (random.chance(5)) number = random.word();  // a chain the census does not walk
  const FarPtr entry = census::vector_entry_address(number);
  Reservations reserved;
  reserved.take(entry, 0, 4);

  census_image::ImageBuilder image;
  hang_random_chain(random, reserved, number, false, image, about);
  out.setup.memory = image.bytes();
  return out;
}

RandomDosMachine random_dos_machine(uint64_t seed) {
  Random random(seed);
  RandomDosMachine out;
  std::string& about = out.description;

  static const std::vector<PathCase> own_paths = {
      {"C:\\KVRLIST.COM", "KVRLIST"}, {"A:\\BIN\\KVRLIST.COM", "KVRLIST"}, {"C:\\UTIL.D\\LIST.EXE", "LIST"}};
  const PathCase& own_path = random.pick(own_paths);
  out.setup.junk_seed = seed;
  bool named_by_path = false;
  out.setup.environment = random_environment(random, own_path.path, about, &named_by_path);
  const bool named_in_block = !named_by_path || random.chance(60);
  const std::string harness_name = named_in_block ? "KVRLIST" : random_bad_name(random);
  const std::string harness_owner = named_in_block ? "KVRLIST" : own_path.name;
  const std::string path_owner = named_by_path ? own_path.name : "?";

  out.vector = vector_selected_by(out.setup.environment);
  if (random.chance(30)) {
    static const std::vector<std::string> operands = {"67", "0x1F", "  2F", "FF", "abcd", "-1", "0", "66 X", "\t1234"};
    out.setup.command_tail = random.chance(50) ? random.pick(operands) : " " + random_digits(random, 1 + random.below(4));
    const census::ParsedVector parsed = census::parse_vector_value(census::CStringText(out.setup.command_tail.c_str()));
    out.vector = parsed.number;
    about += "; operand " + census_cases::quoted(out.setup.command_tail);
  }
  const uint16_t number = random.chance(5) ? random.word() : out.vector;  // now and then a chain it does not walk
  Reservations reserved(true);
  reserved.take(census::vector_entry_address(number), 0, 4);
  reserved.take(census::vector_entry_address(out.vector), 0, 4);

  for (int tries = 0; !out.arena; ++tries) {
    DosArena arena = random_arena(random, harness_name, harness_owner, path_owner);
    const auto& taken = arena.taken();
    if (std::none_of(taken.begin(), taken.end(), [&](const auto& byte) { return reserved.taken(byte.first); })) {
      out.arena = std::move(arena);
    } else if (tries == 100) {
      throw std::logic_error("no arena keeps clear of the vector entries");
    }
  }
  for (const auto& byte : out.arena->taken()) reserved.take(byte.first);

  census_image::ImageBuilder image;
  hang_random_chain(random, reserved, number, true, image, about);
  out.arena->write(image);
  out.setup.memory = image.bytes();
  out.setup.list_of_lists = out.arena->list_of_lists();
  about += "; arena: " + out.arena->describe();
  return out;
}

}  // namespace emu8086
