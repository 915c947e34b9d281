// make_differential_inputs FOLDER: writes into FOLDER every memory image the
// differential suite hands both builds (differential_cases.txt names them):
// raw dumps at each size bound, ELF cores with holes and with the CPU's
// paging note, gzip streams sound and damaged, each refused format, and
// files past 4 GiB (sparse: they take no room).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/elf_core.h"
#include "tests/support/typical_machine.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using census_image::ImageBuilder;
using census_test::ElfLayout;
using census_test::ElfSegment;
using census_test::ElfWriter;
using Bytes = std::vector<uint8_t>;

std::string folder;

// Writes `bytes` at byte `at` of the file `name`: a new file, or, with
// `keep`, the file as it is (what lies between its end and `at` a hole).
void write_file(const std::string& name, const Bytes& bytes, uint64_t at = 0, bool keep = false) {
  const std::string path = folder + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | (keep ? 0 : O_TRUNC), 0644);
  if (fd < 0 || pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()) ||
      close(fd) != 0) {
    fprintf(stderr, "make_differential_inputs: %s: %s\n", path.c_str(), strerror(errno));
    exit(1);
  }
}

Bytes slice(const Bytes& bytes, size_t from, size_t to) { return Bytes(bytes.begin() + from, bytes.begin() + to); }

Bytes resized(Bytes bytes, size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

// A file that opens with `magic`, then zeros to 4 KiB.
Bytes opening(const std::string& magic) {
  Bytes bytes(magic.begin(), magic.end());
  bytes.resize(4096, 0);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: make_differential_inputs FOLDER\n", stderr);
    return 2;
  }
  folder = argv[1];

  // --- raw, at each size bound ----------------------------------------------
  ImageBuilder typical;
  census_test::put_typical_chains_on_66h_and_67h(typical);
  const Bytes memory = typical.bytes();  // 1 MiB; 1A2Bh puts a 1Ah byte at 0000:019B
  write_file("typical.img", memory);
  write_file("empty.img", {});
  write_file("short.img", slice(memory, 0, memory.size() - 1));
  write_file("cut.img", resized(memory, memory.size() + 1));
  write_file("whole.img", resized(memory, 0x10FFF0));
  write_file("longer.img", resized(memory, 0x10FFF0 + 4096));
  // CR LF and 1Ah among the bytes the walk reads, as a text-mode read spoils
  write_file("crlf.img", ImageBuilder()
                             .put_chain(0x66, {make_far_ptr(0x0D0A, 0x0A0D), make_far_ptr(0x1A1A, 0x0D0A)}, {13, 10},
                                        make_far_ptr(0x0A0D, 0x0D0A))
                             .bytes());
  // a chain through the HMA, which a whole dump holds and a 1 MiB one wraps
  write_file("hma.img", resized(ImageBuilder(0x10FFF0)
                                     .put_chain(0x66, {make_far_ptr(0xFFFF, 0x0810), make_far_ptr(0x0800, 0x0300)},
                                                {77, 11}, make_far_ptr(0x0C00, 0x0040))
                                     .bytes(),
                                 0x10FFF0));
  write_file("loop.img", ImageBuilder()
                             .put_chain(0x66, {make_far_ptr(0x2000, 0), make_far_ptr(0x3000, 0)}, {5, 6},
                                        make_far_ptr(0x2000, 0))
                             .bytes());

  // --- ELF cores ------------------------------------------------------------
  ElfLayout elf64, elf32, reversed, table_last, real_note, paging, big, arm, executable;
  elf32.elf_class = 32;
  elf32.machine = 3;
  reversed.data_reversed = true;
  table_last.table_last = true;
  real_note.qemu_note = true;
  paging.qemu_note = true;
  paging.cr0 = census_test::CR0_PE | census_test::CR0_PG | 0x10;
  paging.rflags = census_test::EFLAGS_VM | 0x2;
  big.byte_order = 2;
  arm.machine = 40;
  executable.type = 2;
  const std::vector<ElfSegment> vga_hole = {{0, slice(memory, 0, 0xA0000)}, {0xC0000, slice(memory, 0xC0000, 0x100000)}};
  write_file("elf64.core", ElfWriter(elf64).core({{0, memory}}));
  write_file("elf32.core", ElfWriter(elf32).core(vga_hole));
  write_file("reversed.core", ElfWriter(reversed).core(vga_hole));
  // through a pipe, program headers behind the data cannot be read
  write_file("table_last.core", ElfWriter(table_last).core(vga_hole));
  write_file("real_note.core", ElfWriter(real_note).core(vga_hole));
  // the chain's second driver in the hole: the total is not known
  write_file("hole_read.core", ElfWriter(elf64).core({{0, slice(memory, 0, 0x40000)}}));
  // under paging: the driver DOS programs see at D000:0000 from a page at
  // physical 200000h, read by linear address; a physical-only core refused
  const Bytes linear =
      ImageBuilder().put_chain(0x66, {make_far_ptr(0xD000, 0)}, {33}, make_far_ptr(0x0C00, 0x0040)).bytes();
  ElfSegment low{0, slice(linear, 0, 0xA0000)}, high{0xD0000, slice(linear, 0xD0000, 0x100000)};
  low.vaddr = 0;
  high.vaddr = 0xD0000;
  high.paddr = 0x200000;
  write_file("paging_linear.core", ElfWriter(paging).core({low, high}));
  ElfSegment physical_low{0, slice(linear, 0, 0xA0000)}, physical_high{0xD0000, slice(linear, 0xD0000, 0x100000)};
  physical_low.vaddr = 0;
  physical_high.vaddr = 0xD0000;
  write_file("paging_physical.core", ElfWriter(paging).core({physical_low, physical_high}));
  write_file("big_endian.core", ElfWriter(big).core({{0, memory}}));
  write_file("arm.core", ElfWriter(arm).core({{0, memory}}));
  write_file("executable.elf", ElfWriter(executable).core({{0, memory}}));
  // a program's core (Linux, gdb): every segment at physical address 0
  ElfSegment text{0, slice(memory, 0, 0x1000)}, data{0, slice(memory, 0x1000, 0x2000)};
  text.vaddr = 0x400000;
  data.vaddr = 0x600000;
  write_file("program.core", ElfWriter(elf64).core({text, data}));
  write_file("cut.core", slice(ElfWriter(elf64).core({{0, memory}}), 0, 0x80000));

  // --- gzip -----------------------------------------------------------------
  const Bytes gzipped = census_test::gzip(memory);
  write_file("typical.img.gz", gzipped);
  write_file("elf32.core.gz", census_test::gzip(ElfWriter(elf32).core(vga_hole)));
  write_file("reversed.core.gz", census_test::gzip(ElfWriter(reversed).core(vga_hole)));
  write_file("cut.img.gz", slice(gzipped, 0, gzipped.size() / 2));
  Bytes damaged = gzipped;
  for (size_t i = 100; i < 200; ++i) damaged[i] ^= 0x5A;
  write_file("damaged.img.gz", damaged);
  write_file("twice.img.gz", census_test::gzip(gzipped));
  write_file("short.img.gz", census_test::gzip(slice(memory, 0, 1000)));

  // --- refused formats --------------------------------------------------------
  write_file("migration.bin", opening(std::string("QEVM\0\0\0\3", 8)));
  write_file("kdump.bin", opening("KDUMP   "));
  write_file("flattened.bin", opening(std::string("makedumpfile\0", 13)));
  write_file("dump.xz", opening(std::string("\xFD" "7zXZ\0", 6)));
  write_file("dump.zst", opening("\x28\xB5\x2F\xFD"));
  write_file("dump.bz2", opening("BZh91AY&SY"));
  write_file("dump.lz4", opening("\x04\x22\x4D\x18"));
  write_file("legacy.lz4", opening("\x02\x21\x4C\x18"));
  write_file("dump.lzma", opening(std::string("\x5D\x00\x00\x80\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 13)));
  Bytes tar = opening("dump.img");
  memcpy(tar.data() + 257, "ustar", 6);
  write_file("dump.tar", tar);
  write_file("dump.zip", opening("PK\x03\x04"));
  write_file("empty.zip", opening("PK\x05\x06"));
  write_file("dump.7z", opening("7z\xBC\xAF\x27\x1C"));
  write_file("dump.rar", opening("Rar!\x1A\x07"));

  // --- past 4 GiB -------------------------------------------------------------
  // A raw dump followed by 5 GiB of nothing; an ELF core whose memory lies
  // 5 GiB into the file.
  write_file("huge.img", memory);
  write_file("huge.img", {0}, uint64_t{5} << 30, true);
  Bytes far_core = ElfWriter(elf64).core({{0, Bytes(16, 0)}});
  const size_t header_end = far_core.size() - 16;
  const uint64_t far = uint64_t{5} << 30;
  // the PT_LOAD's p_offset, p_filesz and p_memsz (the second program header)
  census_test::put_little_endian(far_core, 64 + 56 + 8, 8, far);
  census_test::put_little_endian(far_core, 64 + 56 + 32, 8, memory.size());
  census_test::put_little_endian(far_core, 64 + 56 + 40, 8, memory.size());
  write_file("far.core", slice(far_core, 0, header_end));
  write_file("far.core", memory, far, true);

  // --- names --------------------------------------------------------------------
  write_file("two words.img", memory);
  write_file("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.img", memory);  // "été €.img"
  return 0;
}
