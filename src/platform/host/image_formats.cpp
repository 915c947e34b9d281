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
    "dumps read here are raw (KVRDUMP, QEMU's memsave) or ELF cores (QEMU's dump-guest-memory)";
constexpr char QEMU_COMMANDS[] =
    "in the QEMU monitor, take the dump with memsave 0 0x110000 FILE, or with dump-guest-memory without -z, -l "
    "or -s";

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
  bool wraps_at_1mib;
  CpuState cpu;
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

// "s" behind a count's noun, but for one.
const char* plural(uint64_t count) { return count == 1 ? "" : "s"; }
const char* plural(int64_t count) { return count == 1 ? "" : "s"; }

// --- Raw --------------------------------------------------------------------

// A whole raw dump: exactly 1 MiB (an 8086's memory), or the whole real-mode
// space and more.
bool whole_raw_size(uint64_t size) { return size == RealModeMemory::IMAGE_MINIMUM || size >= SPACE; }

ImageLoad read_raw(ImageInput& input, Target& target, bool inflated) {
  name_format(target, inflated, "raw");
  const int64_t size = input.read_at(0, target.space, SPACE);
  if (size < 0) return outcome(target, ImageLoad::UNREADABLE, "%s", input.problem());
  const char* inflated_text = inflated ? "inflated, " : "";
  if (!whole_raw_size(static_cast<uint64_t>(size)) && input.paused()) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "%sthe stream paused for 5 seconds after %" PRId64
                   " byte%s, before a whole dump (1048576 bytes, or 1114096 once past 1 MiB)",
                   inflated_text, size, plural(size));
  }
  if (static_cast<uint64_t>(size) < RealModeMemory::IMAGE_MINIMUM) {
    return outcome(target, ImageLoad::TOO_SHORT, "%sshorter than 1 MiB (1048576 bytes): %" PRId64 " byte%s",
                   inflated_text, size, plural(size));
  }
  if (!whole_raw_size(static_cast<uint64_t>(size))) {
    return outcome(target, ImageLoad::TOO_SHORT,
                   "%scut short: %" PRId64
                   " bytes, more than 1 MiB and fewer than the 1114096 (10FFF0h) of a whole dump (a KVRDUMP that "
                   "did not finish, a copy cut short?)",
                   inflated_text, size);
  }
  lay_out_address_space(target.space, static_cast<size_t>(size), target.space);
  target.complete = true;
  target.wraps_at_1mib = static_cast<uint64_t>(size) < SPACE;
  return loaded(target);
}

// --- ELF cores --------------------------------------------------------------

constexpr uint8_t ELF_MAGIC[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint16_t ET_CORE = 4;
constexpr uint16_t EM_386 = 3;
constexpr uint16_t EM_X86_64 = 62;
constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t PT_NOTE = 4;
constexpr uint16_t PN_XNUM = 0xFFFF;  // the count is in section header 0

// QEMU's CPU state note, version 1: its fields as QEMU lays them out.
constexpr char QEMU_NOTE_NAME[] = "QEMU";
constexpr uint32_t QEMU_STATE_VERSION = 1;
constexpr uint32_t QEMU_RFLAGS = 0x90;
constexpr uint32_t QEMU_CR0 = 0x188;
constexpr uint64_t CR0_PE = 1;
constexpr uint64_t CR0_PG = uint64_t{1} << 31;
constexpr uint64_t EFLAGS_VM = uint64_t{1} << 17;
// The notes read for it: a note segment's first bytes (QEMU writes every
// CPU's prstatus note before the first CPU state note), of the first few
// note segments.
constexpr uint64_t NOTE_BYTES_READ = 1 << 20;
constexpr size_t NOTE_SEGMENTS_READ = 16;

constexpr char PAGING_PHYSICAL[] =
    "the PC had paging on, as under a memory manager such as EMM386: physical memory is not what DOS programs see; "
    "take `memsave 0 0x110000 FILE` or `dump-guest-memory -p FILE`";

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
  uint32_t phoff, shoff, phentsize, phnum;                 // in the file header
  uint32_t p_offset, p_vaddr, p_paddr, p_filesz, p_memsz;  // in a program header
  uint32_t sh_info;                                        // in a section header
};
constexpr ElfLayout ELF32{"ELF32 core", 4, 52, 32, 28, 32, 42, 44, 4, 8, 12, 16, 20, 28};
constexpr ElfLayout ELF64{"ELF64 core", 8, 64, 56, 32, 40, 54, 56, 8, 16, 24, 32, 40, 44};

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

// A PT_LOAD segment, as its program header gives it.
struct Segment {
  uint64_t offset, filesz, memsz;
  uint32_t index;
};

// Where the segments put the real-mode address space, by one of the two
// addresses each has.
struct Placement {
  std::vector<Piece> pieces;
  std::vector<Covered> covered;
  bool past_bound = false;  // more than MOST_SEGMENTS_IN_MEMORY segments

  // Places what of `segment` lies below SPACE at `address`; the bytes past
  // its file size read as 0 when `zeros_past_file`, else they are holes.
  void add(const Segment& segment, uint64_t address, bool zeros_past_file) {
    const uint64_t in_memory = zeros_past_file ? segment.memsz : segment.filesz;
    if (address >= SPACE || in_memory == 0) return;  // above real-mode memory
    if (covered.size() == MOST_SEGMENTS_IN_MEMORY) {
      past_bound = true;
      return;
    }
    const uint32_t first = static_cast<uint32_t>(address);
    const uint32_t end = in_memory < SPACE - first ? first + static_cast<uint32_t>(in_memory) : SPACE;
    covered.push_back(Covered{first, end, segment.index});
    const uint32_t from_file = segment.filesz < end - first ? static_cast<uint32_t>(segment.filesz) : end - first;
    if (from_file > 0) pieces.push_back(Piece{segment.offset, first, from_file, segment.index});
  }
};

// The program header table, read entry by entry in file order, each byte
// once: an entry that straddles the end of a block keeps its start, so that a
// stream is never asked for bytes it has passed.
class HeaderTable {
 public:
  HeaderTable(ImageInput& input, uint64_t offset, uint32_t entry_size, uint64_t count)
      : input_(input), offset_(offset), end_(offset + count * entry_size), entry_size_(entry_size) {}

  // Entry `index`'s first `needed` bytes (at most the block's size), or
  // nullptr where the input ends (`failed` set when it could not be read).
  const uint8_t* entry(uint64_t index, uint32_t needed, bool& failed) {
    const uint64_t at = offset_ + index * entry_size_;
    const uint64_t block_end = start_ + length_;
    if (at < start_ || at + needed > block_end) {
      // what of the entry the block holds moves to its front
      const size_t kept = at >= start_ && at < block_end ? static_cast<size_t>(block_end - at) : 0;
      if (kept > 0) memmove(block_, block_ + (at - start_), kept);
      const uint64_t from = at + kept;
      // never past the table: on a stream, what follows is read once, later
      const size_t room = sizeof block_ - kept;
      const size_t wanted = end_ - from < room ? static_cast<size_t>(end_ - from) : room;
      const int64_t got = wanted == 0 ? 0 : input_.read_at(from, block_ + kept, wanted);
      if (got < 0) failed = true;
      start_ = at;
      length_ = kept + (got < 0 ? 0 : static_cast<uint64_t>(got));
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

uint64_t rounded_to_4(uint64_t size) { return (size + 3) & ~uint64_t{3}; }

// The CPU state in QEMU's note, from its description.
CpuState qemu_cpu_state(const uint8_t* description, uint64_t size) {
  if (size < QEMU_CR0 + 8 || little_endian(description, 4) != QEMU_STATE_VERSION) return CpuState{};
  const uint64_t rflags = little_endian(description + QEMU_RFLAGS, 8);
  const uint64_t cr0 = little_endian(description + QEMU_CR0, 8);
  CpuState cpu;
  cpu.mode = (cr0 & CR0_PE) == 0 ? CpuState::REAL : (rflags & EFLAGS_VM) != 0 ? CpuState::V86 : CpuState::PROTECTED;
  cpu.paging = (cr0 & CR0_PG) != 0;
  return cpu;
}

// Looks through the notes in `bytes` for the first named "QEMU"; true when
// found (its state, which may say nothing, in `cpu`).
bool find_qemu_note(const uint8_t* bytes, uint64_t size, CpuState& cpu) {
  uint64_t at = 0;
  while (at + 12 <= size) {
    const uint64_t name_size = little_endian(bytes + at, 4);
    const uint64_t description_size = little_endian(bytes + at + 4, 4);
    const uint64_t name = at + 12;
    const uint64_t description = name + rounded_to_4(name_size);
    if (description > size) return false;
    if (name_size == sizeof QEMU_NOTE_NAME && memcmp(bytes + name, QEMU_NOTE_NAME, sizeof QEMU_NOTE_NAME) == 0) {
      const uint64_t held = size - description < description_size ? size - description : description_size;
      cpu = qemu_cpu_state(bytes + description, held);
      return true;
    }
    at = description + rounded_to_4(description_size);
  }
  return false;
}

// The CPU state from the core's notes.  Notes are read before the memory;
// from an input read forward only, only those that lie before it.
bool read_cpu_state(ImageInput& input, std::vector<Segment>& notes, uint64_t memory_offset, CpuState& cpu,
                    bool& failed) {
  std::sort(notes.begin(), notes.end(), [](const Segment& a, const Segment& b) { return a.offset < b.offset; });
  std::vector<uint8_t> bytes;
  for (const Segment& note : notes) {
    if (input.known_size() < 0 && note.offset >= memory_offset) break;
    bytes.resize(static_cast<size_t>(note.filesz < NOTE_BYTES_READ ? note.filesz : NOTE_BYTES_READ));
    const int64_t got = input.read_at(note.offset, bytes.data(), bytes.size());
    if (got < 0) {
      failed = true;
      return false;
    }
    if (find_qemu_note(bytes.data(), static_cast<uint64_t>(got), cpu)) return true;
  }
  return false;
}

// Each phase of reading an ELF core below returns LOADED to read on, or the
// outcome that ends the reading.
bool reads_on(const ImageLoad& load) { return load.outcome == ImageLoad::LOADED; }

// What the file header gives, once checked.
struct ElfFile {
  const ElfLayout* layout;
  uint64_t phoff, shoff;
  uint32_t entry_size;  // of a program header
  uint64_t count;       // of program headers; PN_XNUM until counted
  int64_t file_size;    // -1 where the input does not know it
};

// The file header: an x86 core in either class, little-endian, whose
// program headers are no smaller than their fields.  Names the format.
ImageLoad read_file_header(ImageInput& input, Target& target, bool inflated, const uint8_t* head, size_t head_size,
                           ElfFile& file) {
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
  file = ElfFile{&elf,
                 little_endian(head + elf.phoff, elf.word),
                 little_endian(head + elf.shoff, elf.word),
                 static_cast<uint32_t>(little_endian(head + elf.phentsize, 2)),
                 little_endian(head + elf.phnum, 2),
                 input.known_size()};
  if (file.entry_size < elf.entry_size) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "a damaged ELF header: program headers of %" PRIu32 " bytes, fewer than %" PRIu32, file.entry_size,
                   elf.entry_size);
  }
  return loaded(target);
}

// The count of program headers, from section header 0 where the file header
// cannot hold it: at least one, at most MOST_PROGRAM_HEADERS, their table
// inside the file.
ImageLoad count_program_headers(ImageInput& input, Target& target, ElfFile& file) {
  const ElfLayout& elf = *file.layout;
  if (file.count == PN_XNUM) {
    uint8_t section[64];
    const uint32_t needed = elf.sh_info + 4;
    if (file.shoff == 0 || input.read_at(file.shoff, section, needed) != needed) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "a damaged ELF header: the section header that counts the program headers "
                     "(at byte %" PRIu64 ") is not in the file",
                     file.shoff);
    }
    file.count = little_endian(section + elf.sh_info, 4);
  }
  if (file.count == 0) {
    return outcome(target, ImageLoad::UNREADABLE, "an ELF core without program headers, so without memory");
  }
  if (file.count > MOST_PROGRAM_HEADERS) {
    return outcome(target, ImageLoad::REFUSED,
                   "an ELF core with %" PRIu64 " program headers, more than the %" PRIu64 " read here", file.count,
                   MOST_PROGRAM_HEADERS);
  }
  const uint64_t table_size = file.count * file.entry_size;
  if (file.phoff > UINT64_MAX - table_size ||
      (file.file_size >= 0 && file.phoff + table_size > static_cast<uint64_t>(file.file_size))) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "a damaged ELF header: its %" PRIu64 " program header%s of %" PRIu32 " bytes at byte %" PRIu64
                   " %s not fit in the file",
                   file.count, plural(file.count), file.entry_size, file.phoff, file.count == 1 ? "does" : "do");
  }
  return loaded(target);
}

// What the program headers give: each PT_LOAD segment placed both ways
// until the notes tell which one DOS saw, and the note segments to read.
struct ProgramHeaders {
  Placement physical, linear;
  std::vector<Segment> notes;
  uint64_t loads = 0, loads_at_zero = 0;
  bool vaddr_differs = false, vaddr_given = false;
};

// A PT_LOAD segment whose sizes agree, whose file bytes lie in the file and
// whose memory ends below 2^64.
ImageLoad check_load_segment(Target& target, const ElfFile& file, const Segment& segment, uint64_t paddr) {
  if (segment.filesz > segment.memsz) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "a damaged ELF segment: header %" PRIu32 " gives p_filesz %" PRIu64 ", more than p_memsz %" PRIu64,
                   segment.index, segment.filesz, segment.memsz);
  }
  // QEMU gives memory it could not read no file bytes, at offset -1
  const bool past_file_end =
      segment.offset > UINT64_MAX - segment.filesz ||
      (file.file_size >= 0 && segment.offset + segment.filesz > static_cast<uint64_t>(file.file_size));
  if (segment.filesz > 0 && past_file_end) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "a damaged ELF segment: header %" PRIu32 "'s %" PRIu64 " bytes at byte %" PRIu64
                   " run past the end of the file (%" PRId64 " bytes)",
                   segment.index, segment.filesz, segment.offset, file.file_size);
  }
  if (paddr > UINT64_MAX - segment.memsz) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "a damaged ELF segment: header %" PRIu32 "'s memory runs past the top of the address space",
                   segment.index);
  }
  return loaded(target);
}

// The table's entries, in file order, into pieces and covered runs.
ImageLoad read_program_headers(ImageInput& input, Target& target, const ElfFile& file, ProgramHeaders& headers) {
  const ElfLayout& elf = *file.layout;
  HeaderTable table(input, file.phoff, file.entry_size, file.count);
  for (uint64_t i = 0; i < file.count; ++i) {
    bool failed = false;
    const uint8_t* entry = table.entry(i, elf.entry_size, failed);
    if (failed) return outcome(target, ImageLoad::UNREADABLE, "%s", input.problem());
    if (entry == nullptr) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "the file ends inside the ELF program headers (at header %" PRIu64 " of %" PRIu64 ")", i,
                     file.count);
    }
    const uint32_t segment_type = static_cast<uint32_t>(little_endian(entry, 4));
    const Segment segment{little_endian(entry + elf.p_offset, elf.word), little_endian(entry + elf.p_filesz, elf.word),
                          little_endian(entry + elf.p_memsz, elf.word), static_cast<uint32_t>(i)};
    if (segment_type == PT_NOTE && headers.notes.size() < NOTE_SEGMENTS_READ) headers.notes.push_back(segment);
    if (segment_type != PT_LOAD) continue;
    const uint64_t paddr = little_endian(entry + elf.p_paddr, elf.word);
    const uint64_t vaddr = little_endian(entry + elf.p_vaddr, elf.word);
    ++headers.loads;
    if (paddr == 0) ++headers.loads_at_zero;
    headers.vaddr_differs = headers.vaddr_differs || vaddr != paddr;
    headers.vaddr_given = headers.vaddr_given || vaddr != 0;
    const ImageLoad checked = check_load_segment(target, file, segment, paddr);
    if (!reads_on(checked)) return checked;
    headers.physical.add(segment, paddr, true);
    headers.linear.add(segment, vaddr, false);
  }
  if (headers.loads == 0) {
    return outcome(target, ImageLoad::UNREADABLE, "an ELF core without PT_LOAD segments, so without memory");
  }
  // A program's core (Linux, gdb) gives every segment physical address 0.
  if (headers.loads > 1 && headers.loads_at_zero == headers.loads) {
    return outcome(target, ImageLoad::REFUSED,
                   "the ELF core of a program (no segment has a physical address), not of a machine; %s", READ_HERE);
  }
  return loaded(target);
}

// Which of the two placements DOS programs saw, from the CPU state in the
// notes: `placed` points at it, which holds some of real-mode memory within
// the bound of segments.
ImageLoad choose_placement(ImageInput& input, Target& target, ProgramHeaders& headers, Placement*& placed) {
  uint64_t memory_offset = UINT64_MAX;
  for (const Piece& piece : headers.physical.pieces) memory_offset = std::min(memory_offset, piece.file_offset);
  for (const Piece& piece : headers.linear.pieces) memory_offset = std::min(memory_offset, piece.file_offset);
  bool failed = false;
  read_cpu_state(input, headers.notes, memory_offset, target.cpu, failed);
  if (failed) return outcome(target, ImageLoad::UNREADABLE, "%s", input.problem());
  // Under paging DOS programs see memory by linear address.  Without -p QEMU
  // writes p_vaddr = p_paddr in every header (before 7.2 or so, 0 in every
  // one): then the core holds physical memory only.
  const bool by_linear = target.cpu.recorded() && target.cpu.paging;
  if (by_linear && !(headers.vaddr_differs && headers.vaddr_given)) {
    return outcome(target, ImageLoad::REFUSED, "%s", PAGING_PHYSICAL);
  }
  placed = by_linear ? &headers.linear : &headers.physical;
  if (placed->past_bound) {
    return outcome(target, ImageLoad::REFUSED,
                   "an ELF core with more than %" PRIu64 " segments in real-mode memory, the most read here",
                   MOST_SEGMENTS_IN_MEMORY);
  }
  if (placed->covered.empty()) {
    return outcome(target, ImageLoad::UNREADABLE,
                   "an ELF core without memory below 10FFF0h: none of real-mode memory is in it");
  }
  return loaded(target);
}

// Two segments with one address would each claim the byte: not guessed.
// Leaves `covered` in address order.
ImageLoad check_overlaps(Target& target, std::vector<Covered>& covered) {
  std::sort(covered.begin(), covered.end(), [](const Covered& a, const Covered& b) { return a.first < b.first; });
  for (size_t i = 1; i < covered.size(); ++i) {
    if (covered[i].first < covered[i - 1].end) {
      return outcome(target, ImageLoad::UNREADABLE,
                     "a damaged ELF core: segments %" PRIu32 " and %" PRIu32 " both hold linear %06" PRIX32,
                     covered[i - 1].segment, covered[i].segment, covered[i].first);
    }
  }
  return loaded(target);
}

// The segments' file bytes into the address space.
ImageLoad read_pieces(ImageInput& input, Target& target, Placement& placed) {
  // past p_filesz: zeros, whatever an image before left there
  for (const Covered& run : placed.covered) memset(target.space + run.first, 0, run.end - run.first);
  // In file order, so that a stream is read forward, once.
  std::vector<Piece>& pieces = placed.pieces;
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.file_offset < b.file_offset; });
  for (const Piece& piece : pieces) {
    const int64_t got = input.read_at(piece.file_offset, target.space + piece.linear, piece.length);
    if (got < 0) return outcome(target, ImageLoad::UNREADABLE, "%s", input.problem());
    if (static_cast<uint64_t>(got) < piece.length) {
      return outcome(target, ImageLoad::UNREADABLE, "the %s inside ELF segment %" PRIu32 " (at byte %" PRIu64 ")",
                     input.paused() ? "stream paused for 5 seconds" : "file ends", piece.segment,
                     piece.file_offset + static_cast<uint64_t>(got));
    }
  }
  return loaded(target);
}

// The held runs from the covered ones (in address order), repeated 1 MiB up
// where the dump ends below it, and zeros where the dump lacks memory.
void record_held_runs(Target& target, const std::vector<Covered>& covered) {
  std::vector<LinearRange>& held = *target.held;
  for (const Covered& run : covered) add_run(held, run.first, run.end - 1);

  // A dump of the first 1 MiB only answers above it as the address lines do.
  if (held.back().last < WRAP) {
    memcpy(target.space + WRAP, target.space, SPACE - WRAP);
    const size_t below = held.size();
    for (size_t i = 0; i < below && held[i].first < SPACE - WRAP; ++i) {
      add_run(held, held[i].first + WRAP, std::min(held[i].last, SPACE - WRAP - 1) + WRAP);
    }
    target.wraps_at_1mib = true;
  }
  // what the dump lacks reads as 0, whatever an image before left there
  uint32_t gap = 0;
  for (const LinearRange& run : held) {
    memset(target.space + gap, 0, run.first - gap);
    gap = run.last + 1;
  }
  memset(target.space + gap, 0, SPACE - gap);
  target.complete = held.size() == 1 && held[0].first == 0 && held[0].last == SPACE - 1;
}

// An ELF core, in the phases above; the first that fails ends the reading.
ImageLoad read_elf(ImageInput& input, Target& target, bool inflated, const uint8_t* head, size_t head_size) {
  ElfFile file{};
  ProgramHeaders headers;
  Placement* placed = nullptr;
  ImageLoad load = read_file_header(input, target, inflated, head, head_size, file);
  if (reads_on(load)) load = count_program_headers(input, target, file);
  if (reads_on(load)) load = read_program_headers(input, target, file, headers);
  if (reads_on(load)) load = choose_placement(input, target, headers, placed);
  if (reads_on(load)) load = check_overlaps(target, placed->covered);
  if (reads_on(load)) load = read_pieces(input, target, *placed);
  if (reads_on(load)) record_held_runs(target, placed->covered);
  return load;
}

// --- Formats known and refused ----------------------------------------------

constexpr char EXTRACT[] = "extract the dump first, then read it";

// The opening of a file: its first bytes, as many as it has of HEAD_READ.
struct Head {
  static constexpr size_t HEAD_READ = 512;  // tar's header block
  const uint8_t* bytes;
  size_t size;
  bool has(size_t at, const void* magic, size_t length) const {
    return size >= at + length && memcmp(bytes + at, magic, length) == 0;
  }
};

// tar: "ustar" at byte 257, then NUL (POSIX) or a space (GNU).
bool is_tar(const Head& head) { return head.has(257, "ustar\0", 6) || head.has(257, "ustar ", 6); }

// bzip2: "BZh", the block size 1-9, then a block's magic or the end's.
bool is_bzip2(const Head& head) {
  return head.has(0, "BZh", 3) && head.size > 3 && head.bytes[3] >= '1' && head.bytes[3] <= '9' &&
         (head.has(4, "\x31\x41\x59\x26\x53\x59", 6) || head.has(4, "\x17\x72\x45\x38\x50\x90", 6));
}

// lzma (LZMA_Alone, xz --format=lzma): the properties byte 5Dh, a dictionary
// size that is a power of two, and the uncompressed size, FFh eight times
// when unknown, else no larger than a dump could plausibly be.
constexpr uint64_t MOST_LZMA_SIZE = uint64_t{1} << 40;
bool is_lzma(const Head& head) {
  if (head.size < 13 || head.bytes[0] != 0x5D) return false;
  const uint64_t dictionary = little_endian(head.bytes + 1, 4);
  const uint64_t size = little_endian(head.bytes + 5, 8);
  return dictionary != 0 && (dictionary & (dictionary - 1)) == 0 && (size == UINT64_MAX || size <= MOST_LZMA_SIZE);
}

struct Refused {
  const char* magic;  // at byte 0; or nullptr, and `matches` says
  size_t length;
  bool (*matches)(const Head&);
  const char* format;
  const char* what;
  const char* instead;
};

const Refused REFUSED_FORMATS[] = {
    {"QEVM\0\0\0\3", 8, nullptr, "QEMU migration stream", "a QEMU migration stream (QEVM), not a memory dump",
     QEMU_COMMANDS},
    {"KDUMP   ", 8, nullptr, "kdump", "a kdump-compressed dump (QEMU's dump-guest-memory -z, -l or -s), not read here",
     QEMU_COMMANDS},
    {"makedumpfile\0", 13, nullptr, "makedumpfile flattened kdump",
     "a kdump-compressed dump in makedumpfile's flattened form (QEMU's dump-guest-memory -z, -l or -s), not read here",
     QEMU_COMMANDS},
    {"\xFD"
     "7zXZ\0",
     6, nullptr, "xz", "an xz-compressed file, not read here", "decompress it with unxz, or compress the dump with gzip"},
    {"\x28\xB5\x2F\xFD", 4, nullptr, "zstd", "a zstd-compressed file, not read here",
     "decompress it with unzstd, or compress the dump with gzip"},
    {nullptr, 0, is_bzip2, "bzip2", "a bzip2-compressed file, not read here",
     "decompress it with bunzip2, or compress the dump with gzip"},
    {"\x04\x22\x4D\x18", 4, nullptr, "lz4", "an lz4-compressed file, not read here",
     "decompress it with unlz4, or compress the dump with gzip"},
    {"\x02\x21\x4C\x18", 4, nullptr, "lz4", "an lz4-compressed file (legacy frame), not read here",
     "decompress it with unlz4, or compress the dump with gzip"},
    {nullptr, 0, is_lzma, "lzma", "an lzma-compressed file, not read here",
     "decompress it with unlzma, or compress the dump with gzip"},
    {nullptr, 0, is_tar, "tar", "a tar archive, not a memory dump", EXTRACT},
    {"PK\x03\x04", 4, nullptr, "zip", "a zip archive, not a memory dump", EXTRACT},
    {"PK\x05\x06", 4, nullptr, "zip", "an empty zip archive, not a memory dump", EXTRACT},
    {"7z\xBC\xAF\x27\x1C", 6, nullptr, "7z", "a 7z archive, not a memory dump", EXTRACT},
    {"Rar!\x1A\x07", 6, nullptr, "RAR", "a RAR archive, not a memory dump", EXTRACT},
};

bool is_refused(const Refused& known, const Head& head) {
  return known.magic != nullptr ? head.has(0, known.magic, known.length) : known.matches(head);
}

ImageLoad read_any(ImageInput& input, Target& target, bool inflated) {
  uint8_t head[Head::HEAD_READ];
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
    if (is_refused(known, Head{head, head_size})) {
      name_format(target, inflated, known.format);
      return outcome(target, ImageLoad::REFUSED, "%s: %s", known.what, known.instead);
    }
  }
  if (Head{head, head_size}.has(0, ELF_MAGIC, sizeof ELF_MAGIC)) {
    return read_elf(input, target, inflated, head, head_size);
  }
  return read_raw(input, target, inflated);
}

}  // namespace

ImageLoad read_memory_image(ImageInput& input, MemoryImage& image) {
  image.clear();
  Target target{image.space_,  &image.held_,          image.problem_, sizeof image.problem_,
                image.format_, sizeof image.format_, false,           false,          CpuState{}};
  const ImageLoad load = read_any(input, target, false);
  if (load.outcome == ImageLoad::LOADED) {
    image.complete_ = target.complete;
    image.wraps_at_1mib_ = target.wraps_at_1mib;
    image.cpu_ = target.cpu;
  }
  return load;
}

}  // namespace platform
