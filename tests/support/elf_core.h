// ELF core files for the tests, written from the field offsets of the ELF
// format itself (literals here, not the reader's tables), and gzip streams.
//
// A core is its file header, its program headers right behind it (a
// PT_NOTE first, as dumps have, unless left out), a note, then the data
// of each segment in table order or the reverse.
#ifndef CENSUS_TESTS_SUPPORT_ELF_CORE_H
#define CENSUS_TESTS_SUPPORT_ELF_CORE_H

#include <stdint.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace census_test {

struct ElfSegment {
  uint64_t paddr;
  std::vector<uint8_t> bytes;  // what the file holds
  uint64_t memsz = 0;          // 0: as many as the file holds
  uint32_t type = 1;           // PT_LOAD
  uint64_t vaddr = 0;
  bool no_file_bytes = false;  // p_offset -1, as QEMU gives memory it could not read
};

struct ElfLayout {
  int elf_class = 64;             // 32 or 64
  uint16_t machine = 62;          // EM_X86_64; EM_386 is 3
  uint16_t type = 4;              // ET_CORE
  uint8_t byte_order = 1;         // 1 little-endian, 2 big-endian
  bool note = true;               // a PT_NOTE program header and its note
  bool data_reversed = false;     // segment data in the reverse of table order
  bool table_last = false;        // program headers after all the data
  bool count_in_section = false;  // e_phnum = PN_XNUM, the count in section header 0
  // QEMU's CPU state note after the "CORE" one (version 1 of its layout:
  // rflags at +90h, CR0 at +188h, 1B0h bytes in all)
  bool qemu_note = false;
  uint32_t qemu_version = 1;
  uint64_t cr0 = 0x10;  // CR0 as a PC in real mode has it (ET)
  uint64_t rflags = 0x2;
};

// CR0 and EFLAGS bits for the note.
constexpr uint64_t CR0_PE = 1, CR0_PG = 0x80000000;
constexpr uint64_t EFLAGS_VM = 0x20000;

inline void put_little_endian(std::vector<uint8_t>& bytes, size_t at, size_t size, uint64_t value);

class ElfWriter {
 public:
  explicit ElfWriter(const ElfLayout& layout) : layout_(layout) {}

  size_t header_size() const { return layout_.elf_class == 64 ? 64 : 52; }
  size_t entry_size() const { return layout_.elf_class == 64 ? 56 : 32; }
  size_t section_size() const { return layout_.elf_class == 64 ? 64 : 40; }

  std::vector<uint8_t> core(const std::vector<ElfSegment>& loads) {
    std::vector<ElfSegment> segments;
    if (layout_.note) {
      // a note named "CORE", type 1 (prstatus), with 8 bytes of description
      std::vector<uint8_t> note = {5,   0,   0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 'C', 'O',
                                   'R', 'E', 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7,   8};
      if (layout_.qemu_note) {
        // name "QEMU" (5 bytes with its NUL, padded to 8), type 0
        const std::vector<uint8_t> qemu = {5, 0, 0, 0, 0xB0, 1, 0, 0, 0, 0, 0, 0, 'Q', 'E', 'M', 'U', 0, 0, 0, 0};
        note.insert(note.end(), qemu.begin(), qemu.end());
        std::vector<uint8_t> state(0x1B0, 0);
        put_little_endian(state, 0, 4, layout_.qemu_version);
        put_little_endian(state, 4, 4, state.size());
        put_little_endian(state, 0x90, 8, layout_.rflags);
        put_little_endian(state, 0x188, 8, layout_.cr0);
        note.insert(note.end(), state.begin(), state.end());
      }
      segments.push_back(ElfSegment{0, note, 0, 4});
    }
    segments.insert(segments.end(), loads.begin(), loads.end());
    const bool wide = layout_.elf_class == 64;
    const size_t sections = layout_.count_in_section ? section_size() : 0;
    const size_t table = segments.size() * entry_size();
    bytes_.assign(header_size() + sections + (layout_.table_last ? 0 : table), 0);

    std::vector<uint64_t> offsets(segments.size());
    for (size_t k = 0; k < segments.size(); ++k) {
      const size_t i = layout_.data_reversed ? segments.size() - 1 - k : k;
      offsets[i] = bytes_.size();
      bytes_.insert(bytes_.end(), segments[i].bytes.begin(), segments[i].bytes.end());
    }
    const uint64_t table_offset = layout_.table_last ? bytes_.size() : header_size() + sections;
    if (layout_.table_last) bytes_.resize(bytes_.size() + table, 0);

    const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', static_cast<uint8_t>(wide ? 2 : 1), layout_.byte_order, 1};
    for (int i = 0; i < 16; ++i) bytes_[i] = ident[i];
    put(16, 2, layout_.type);
    put(18, 2, layout_.machine);
    put(20, 4, 1);  // e_version
    const uint16_t count = layout_.count_in_section ? 0xFFFF : static_cast<uint16_t>(segments.size());
    if (wide) {
      put(32, 8, table_offset);                                  // e_phoff
      put(40, 8, layout_.count_in_section ? header_size() : 0);  // e_shoff
      put(52, 2, header_size());
      put(54, 2, entry_size());
      put(56, 2, count);
      put(58, 2, layout_.count_in_section ? section_size() : 0);
      put(60, 2, layout_.count_in_section ? 1 : 0);
    } else {
      put(28, 4, table_offset);
      put(32, 4, layout_.count_in_section ? header_size() : 0);
      put(40, 2, header_size());
      put(42, 2, entry_size());
      put(44, 2, count);
      put(46, 2, layout_.count_in_section ? section_size() : 0);
      put(48, 2, layout_.count_in_section ? 1 : 0);
    }
    if (layout_.count_in_section) put(header_size() + (wide ? 44 : 28), 4, segments.size());  // sh_info

    for (size_t i = 0; i < segments.size(); ++i) {
      const ElfSegment& s = segments[i];
      const size_t at = table_offset + i * entry_size();
      const uint64_t memsz = s.type == 1 && s.memsz != 0 ? s.memsz : s.bytes.size();
      put(at, 4, s.type);
      if (s.no_file_bytes) offsets[i] = ~uint64_t{0};
      if (wide) {
        put(at + 8, 8, offsets[i]);
        put(at + 16, 8, s.vaddr);
        put(at + 24, 8, s.paddr);
        put(at + 32, 8, s.bytes.size());
        put(at + 40, 8, memsz);
      } else {
        put(at + 4, 4, offsets[i]);
        put(at + 8, 4, s.vaddr);
        put(at + 12, 4, s.paddr);
        put(at + 16, 4, s.bytes.size());
        put(at + 20, 4, memsz);
      }
    }
    return bytes_;
  }

  // Where program header `index` (the note, when there is one, is 0) and its
  // fields sit in the last core written, for tests that damage one.
  size_t entry_at(size_t index) const {
    const bool wide = layout_.elf_class == 64;
    uint64_t table = 0;
    for (int i = wide ? 7 : 3; i >= 0; --i) table = table << 8 | bytes_[(wide ? 32 : 28) + i];
    return table + index * entry_size();
  }
  size_t filesz_field(size_t index) const { return entry_at(index) + (layout_.elf_class == 64 ? 32 : 16); }
  size_t memsz_field(size_t index) const { return entry_at(index) + (layout_.elf_class == 64 ? 40 : 20); }
  size_t paddr_field(size_t index) const { return entry_at(index) + (layout_.elf_class == 64 ? 24 : 12); }
  size_t phnum_field() const { return layout_.elf_class == 64 ? 56 : 44; }
  size_t phentsize_field() const { return layout_.elf_class == 64 ? 54 : 42; }
  size_t word() const { return layout_.elf_class == 64 ? 8 : 4; }

 private:
  void put(size_t at, int size, uint64_t value) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (layout_.byte_order == 2 ? size - 1 - i : i);
      bytes_[at + i] = static_cast<uint8_t>(value >> shift);
    }
  }

  ElfLayout layout_;
  std::vector<uint8_t> bytes_;
};

// Writes `value` as `size` little-endian bytes at `at`.
inline void put_little_endian(std::vector<uint8_t>& bytes, size_t at, size_t size, uint64_t value) {
  for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The bytes as one gzip stream.
inline std::vector<uint8_t> gzip(const std::vector<uint8_t>& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::vector<uint8_t> out(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<uint8_t*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int ret = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (ret != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  return out;
}

}  // namespace census_test

#endif
