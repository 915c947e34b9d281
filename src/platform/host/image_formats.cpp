// The format reading: which kind of dump the bytes are, and the address
// space and the runs of it that they hold.
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/host/image_input.h"

namespace platform {
namespace {

constexpr uint32_t SPACE = RealModeMemory::ADDRESS_SPACE;
constexpr uint32_t WRAP = RealModeMemory::ADDRESS_WRAP;

constexpr char READ_HERE[] =
    "dumps read here are raw (KVRDUMP, QEMU's pmemsave) or ELF cores (QEMU's dump-guest-memory)";
constexpr char QEMU_COMMANDS[] =
    "in the QEMU monitor, take the dump with pmemsave or with dump-guest-memory without -z, -l or -s";

// How far past the memory it needs a gzip stream is inflated to check its end.
constexpr uint64_t GZIP_CHECKED_WITHIN = 1 << 20;

// Where one reading puts what it finds.
struct Target {
  uint8_t* space;
  std::vector<LinearRange>* held;
  char* problem;
  size_t problem_size;
  char* format;
  size_t format_size;
  bool complete;
};

__attribute__((format(printf, 3, 4))) ImageLoad outcome(Target& target, ImageLoad::Outcome what, const char* text,
                                                        ...) {
  va_list arguments;
  va_start(arguments, text);
  vsnprintf(target.problem, target.problem_size, text, arguments);
  va_end(arguments);
  return ImageLoad{what, target.problem, target.format};
}

void name_format(Target& target, bool inflated, const char* name) {
  snprintf(target.format, target.format_size, "%s%s", inflated ? "gzip, " : "", name);
}

ImageLoad loaded(Target& target) { return ImageLoad{ImageLoad::LOADED, nullptr, target.format}; }

// --- Raw --------------------------------------------------------------------

ImageLoad read_raw(ImageInput& input, Target& target, bool inflated) {
  name_format(target, inflated, "raw");
  const int64_t size = input.read_at(0, target.space, SPACE);
  if (size < 0) return outcome(target, ImageLoad::UNREADABLE, "%s", input.problem());
  if (static_cast<uint64_t>(size) < RealModeMemory::IMAGE_MINIMUM) {
    return outcome(target, ImageLoad::TOO_SHORT, "%sshorter than 1 MiB (1048576 bytes)", inflated ? "inflated, " : "");
  }
  lay_out_address_space(target.space, static_cast<size_t>(size), target.space);
  target.complete = true;
  return loaded(target);
}

// --- ELF cores --------------------------------------------------------------

constexpr uint8_t ELF_MAGIC[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint16_t ET_CORE = 4;
constexpr uint16_t EM_386 = 3;
constexpr uint16_t EM_X86_64 = 62;
constexpr uint32_t PT_LOAD = 1;
constexpr uint16_t PN_XNUM = 0xFFFF;  // the count is in section header 0

uint64_t little_endian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Where the fields sit in the two classes.
struct ElfLayout {
  const char* name;
  int word;  // bytes of an address or offset
  uint32_t header_size, entry_size;
  uint32_t phoff, shoff, phentsize, phnum;        // in the file header
  uint32_t p_offset, p_paddr, p_filesz, p_memsz;  // in a program header
  uint32_t sh_info;                               // in a section header
};
constexpr ElfLayout ELF32{"ELF32 core", 4, 52, 32, 28, 32, 42, 44, 4, 12, 16, 20, 28};
constexpr ElfLayout ELF64{"ELF64 core", 8, 64, 56, 32, 40, 54, 56, 8, 24, 32, 40, 44};

// Adds first..last to the held runs, behind all of them.
void add_run(std::vector<LinearRange>& held, uint32_t first, uint32_t last) {
  if (!held.empty() && held.back().last + 1 == first) {
    held.back().last = last;
  } else {
    held.push_back(LinearRange{first, last});
  }
}

// A run of file bytes that lands in the address space.
struct Piece {
  uint64_t file_offset;
  uint32_t linear;
  uint32_t length;
  uint32_t segment;  // its program header's index
};

// A run of the address space that a segment covers.
struct Covered {
  uint32_t first, end;
  uint32_t segment;
};

// The program header table, read entry by entry in file order.
class HeaderTable {
 public:
  HeaderTable(ImageInput& input, uint64_t offset, uint32_t entry_size, uint64_t count)
      : input_(input), offset_(offset), end_(offset + count * entry_size), entry_size_(entry_size) {}

  // Entry `index`'s first `needed` bytes, or nullptr where the input ends
  // (`failed` set when it could not be read).
  const uint8_t* entry(uint64_t index, uint32_t needed, bool& failed) {
    const uint64_t at = offset_ + index * entry_size_;
    if (at < start_ || at + needed > start_ + length_) {
      // never past the table: on a stream, what follows is read once, later
      const size_t wanted = end_ - at < sizeof block_ ? static_cast<size_t>(end_ - at) : sizeof block_;
      const int64_t got = input_.read_at(at, block_, wanted);
      if (got < 0) failed = true;
      start_ = at;
      length_ = got < 0 ? 0 : static_cast<uint64_t>(got);
      if (needed > length_) return nullptr;
    }
    return block_ + (at - start_);
  }

 private:
  ImageInput& input_;
  uint64_t offset_;
  uint64_t end_;
  uint32_t entry_size_;
  uint64_t start_ = 0, length_ = 0;
  uint8_t block_[1 << 14];
};

ImageLoad read_elf(ImageInput& input, Target& target, bool inflated, const uint8_t* head, size_t head_size) {
  if (head_size < 6 || (head[4] != 1 && head[4] != 2)) {
    name_format(target, inflated, "ELF");
    return outcome(target, ImageLoad::UNREADABLE, "a damaged ELF header: class %u is neither ELF32 nor ELF64",
                   head_size > 4 ? head[4] : 0);
  }
  const ElfLayout& elf = head[4] == 1 ? ELF32 : ELF64;
  name_format(target, inflated, elf.name);
  if (head[5] == 2) {
    return outcome(target, ImageLoad::REFUSED, "a big-endian ELF file, not a PC's memory; %s", READ_HERE);
  }
  if (head[5] != 1) {
    return outcome(target, ImageLoad::UNREADABLE, "a damaged ELF header: byte order %u is neither 1 nor 2", head[5]);
  }
  if (head_size < elf.header_size) {
    return outcome(target, ImageLoad::UNREADABLE, "the ELF header is cut short (%zu of %" PRIu32 " bytes)", head_size,
                   elf.header_size);
  }
  const uint64_t type = little_endian(head + 16, 2);
  const uint64_t machine = little_endian(head + 18, 2);
  if (type != ET_CORE) {
    return outcome(target, ImageLoad::REFUSED, "an ELF file of type %" PRIu64 ", not a core dump; %s", type, READ_HERE);
  }
  if (machine != EM_386 && machine != EM_X86_64) {
    return outcome(target, ImageLoad::REFUSED, "an ELF core of another machine (e_machine %" PRIu64 ", not x86); %s",
                   machine, READ_HERE);
  }

  const uint64_t phoff = little_endian(head + elf.phoff, elf.word);
  const uint64_t shoff = little_endian(head + elf.shoff, elf.word);
  const uint32_t entry_size = static_cast<uint32_t>(little_endian(head + elf.phentsize, 2));
  uint64_t count = little_endian(head + elf.phnum, 2);
  const int64_t file_size = input.known_size();
  if (entry_size < elf.entry_size) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "a damaged ELF header: program headers of %" PRIu32 " bytes, fewer than %" PRIu32, entry_size,
                   elf.entry_size);
  }
  if (count == PN_XNUM) {
    uint8_t section[64];
    const uint32_t needed = elf.sh_info + 4;
    if (shoff == 0 || input.read_at(shoff, section, needed) != needed) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "a damaged ELF header: the section header that counts the program headers "
                     "(at byte %" PRIu64 ") is not in the file",
                     shoff);
    }
    count = little_endian(section + elf.sh_info, 4);
  }
  if (count == 0) {
    return outcome(target, ImageLoad::UNREADABLE, "an ELF core without program headers, so without memory");
  }
  const uint64_t table_size = count * entry_size;
  if (phoff > UINT64_MAX - table_size || (file_size >= 0 && phoff + table_size > static_cast<uint64_t>(file_size))) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "a damaged ELF header: its %" PRIu64 " program headers of %" PRIu32 " bytes at byte %" PRIu64
                   " do not fit in the file",
                   count, entry_size, phoff);
  }

  std::vector<Piece> pieces;
  std::vector<Covered> covered;
  bool any_load = false;
  HeaderTable table(input, phoff, entry_size, count);
  for (uint64_t i = 0; i < count; ++i) {
    bool failed = false;
    const uint8_t* entry = table.entry(i, elf.entry_size, failed);
    if (failed) return outcome(target, ImageLoad::UNREADABLE, "%s", input.problem());
    if (entry == nullptr) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "the file ends inside the ELF program headers (at header %" PRIu64 " of %" PRIu64 ")", i, count);
    }
    if (little_endian(entry, 4) != PT_LOAD) continue;
    any_load = true;
    const uint64_t offset = little_endian(entry + elf.p_offset, elf.word);
    const uint64_t paddr = little_endian(entry + elf.p_paddr, elf.word);
    const uint64_t filesz = little_endian(entry + elf.p_filesz, elf.word);
    const uint64_t memsz = little_endian(entry + elf.p_memsz, elf.word);
    const uint32_t segment = static_cast<uint32_t>(i);
    if (filesz > memsz) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "a damaged ELF segment: header %" PRIu32 " gives p_filesz %" PRIu64 ", more than p_memsz %" PRIu64,
                     segment, filesz, memsz);
    }
    if (offset > UINT64_MAX - filesz || (file_size >= 0 && offset + filesz > static_cast<uint64_t>(file_size))) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "a damaged ELF segment: header %" PRIu32 "'s %" PRIu64 " bytes at byte %" PRIu64
                     " run past the end of the file (%" PRId64 " bytes)",
                     segment, filesz, offset, file_size);
    }
    if (paddr > UINT64_MAX - memsz) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "a damaged ELF segment: header %" PRIu32 "'s memory runs past the top of the address space",
                     segment);
    }
    if (paddr >= SPACE || memsz == 0) continue;  // above real-mode memory
    const uint32_t first = static_cast<uint32_t>(paddr);
    const uint32_t end = memsz < SPACE - first ? first + static_cast<uint32_t>(memsz) : SPACE;
    covered.push_back(Covered{first, end, segment});
    const uint32_t from_file = filesz < end - first ? static_cast<uint32_t>(filesz) : end - first;
    if (from_file > 0) pieces.push_back(Piece{offset, first, from_file, segment});
    memset(target.space + first + from_file, 0, end - first - from_file);  // past p_filesz: zeros
  }
  if (!any_load) {
    return outcome(target, ImageLoad::UNREADABLE, "an ELF core without PT_LOAD segments, so without memory");
  }
  if (covered.empty()) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "an ELF core without memory below 10FFF0h: none of real-mode memory is in it");
  }

  // Two segments with one address would each claim the byte: not guessed.
  std::sort(covered.begin(), covered.end(), [](const Covered& a, const Covered& b) { return a.first < b.first; });
  for (size_t i = 1; i < covered.size(); ++i) {
    if (covered[i].first < covered[i - 1].end) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "a damaged ELF core: segments %" PRIu32 " and %" PRIu32 " both hold linear %06" PRIX32,
                     covered[i - 1].segment, covered[i].segment, covered[i].first);
    }
  }

  // In file order, so that a stream is read forward, once.
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.file_offset < b.file_offset; });
  for (const Piece& piece : pieces) {
    const int64_t got = input.read_at(piece.file_offset, target.space + piece.linear, piece.length);
    if (got < 0) return outcome(target, ImageLoad::UNREADABLE, "%s", input.problem());
    if (static_cast<uint64_t>(got) < piece.length) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "the file ends inside ELF segment %" PRIu32 " (at byte %" PRIu64 ")", piece.segment,
                     piece.file_offset + static_cast<uint64_t>(got));
    }
  }
  std::vector<LinearRange>& held = *target.held;
  for (const Covered& run : covered) add_run(held, run.first, run.end - 1);

  // A dump of the first 1 MiB only answers above it as the address lines do.
  if (held.back().last < WRAP) {
    memcpy(target.space + WRAP, target.space, SPACE - WRAP);
    const size_t below = held.size();
    for (size_t i = 0; i < below && held[i].first < SPACE - WRAP; ++i) {
      add_run(held, held[i].first + WRAP, std::min(held[i].last, SPACE - WRAP - 1) + WRAP);
    }
  }
  // what the dump lacks reads as 0, whatever an image before left there
  uint32_t gap = 0;
  for (const LinearRange& run : held) {
    memset(target.space + gap, 0, run.first - gap);
    gap = run.last + 1;
  }
  memset(target.space + gap, 0, SPACE - gap);
  target.complete = held.size() == 1 && held[0].first == 0 && held[0].last == SPACE - 1;
  return loaded(target);
}

// --- Formats known and refused ----------------------------------------------

struct Refused {
  const char* magic;
  size_t length;
  const char* format;
  const char* what;
  const char* instead;
};

const Refused REFUSED_FORMATS[] = {
    {"QEVM\0\0\0\3", 8, "QEMU migration stream", "a QEMU migration stream (QEVM), not a memory dump", QEMU_COMMANDS},
    {"KDUMP   ", 8, "kdump", "a kdump-compressed dump (QEMU's dump-guest-memory -z, -l or -s), not read here",
     QEMU_COMMANDS},
    {"makedumpfile\0", 13, "makedumpfile flattened kdump",
     "a kdump-compressed dump in makedumpfile's flattened form (QEMU's dump-guest-memory -z, -l or -s), not read here",
     QEMU_COMMANDS},
    {"\xFD"
     "7zXZ\0",
     6, "xz", "an xz-compressed file, not read here", "decompress it with unxz, or compress the dump with gzip"},
    {"\x28\xB5\x2F\xFD", 4, "zstd", "a zstd-compressed file, not read here",
     "decompress it with unzstd, or compress the dump with gzip"},
};

bool starts_with(const uint8_t* head, size_t head_size, const void* magic, size_t length) {
  return head_size >= length && memcmp(head, magic, length) == 0;
}

ImageLoad read_any(ImageInput& input, Target& target, bool inflated) {
  uint8_t head[64];
  name_format(target, false, inflated ? "gzip" : "");  // until the format is known
  const int64_t got = input.read_at(0, head, sizeof head);
  if (got < 0) return outcome(target, ImageLoad::UNREADABLE, "%s", input.problem());
  const size_t head_size = static_cast<size_t>(got);

  // gzip: 1F 8B, method 8 (deflate), no reserved flag set
  if (head_size >= 4 && head[0] == 0x1F && head[1] == 0x8B && head[2] == 8 && (head[3] & 0xE0) == 0) {
    if (inflated) {
      name_format(target, true, "gzip");
      return outcome(target, ImageLoad::REFUSED,
                     "a gzip stream inside a gzip stream: decompress it once with gunzip, then read that");
    }
    GzipInput inflating(input);
    const ImageLoad load = read_any(inflating, target, true);
    // zlib checks the CRC at the stream's end: reach it where it is near
    // (a raw dump), rather than inflate a whole core of gigabytes for it
    if (load.outcome == ImageLoad::LOADED && !inflating.read_on(GZIP_CHECKED_WITHIN)) {
      return outcome(target, ImageLoad::UNREADABLE, "%s", inflating.problem());
    }
    return load;
  }
  for (const Refused& known : REFUSED_FORMATS) {
    if (starts_with(head, head_size, known.magic, known.length)) {
      name_format(target, inflated, known.format);
      return outcome(target, ImageLoad::REFUSED, "%s: %s", known.what, known.instead);
    }
  }
  if (starts_with(head, head_size, ELF_MAGIC, sizeof ELF_MAGIC)) {
    return read_elf(input, target, inflated, head, head_size);
  }
  return read_raw(input, target, inflated);
}

}  // namespace

ImageLoad read_memory_image(ImageInput& input, MemoryImage& image) {
  image.clear();
  Target target{image.space_,  &image.held_,          image.problem_, sizeof image.problem_,
                image.format_, sizeof image.format_, false};
  const ImageLoad load = read_any(input, target, false);
  image.complete_ = target.complete;
  return load;
}

}  // namespace platform
