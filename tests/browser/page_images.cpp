// page_images FOLDER: writes the memory images the browser tests open as
// report pages, and FOLDER/pages.json, which says for each page the images
// it shows and, for each image, the handlers placed on its chain in chain
// order (counted, and beyond a near miss) and how its walk ends: the
// builder's own facts, not the report's.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "census/far_ptr.h"
#include "tests/report/dos_machine.h"
#include "tests/support/elf_core.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::ImageBuilder;
using census_test::Block;

struct Image {
  std::string file;
  std::vector<FarPtr> counted;
  std::vector<FarPtr> beyond;
  std::string end;  // the end box's reason
  std::string answer = "";  // the answer block's text, its marked bytes in [ ]; "" when not checked
  std::string unreadable = "";  // for an image that cannot be read: why
  std::string small_block = "";  // the linear address of a 320-byte block the band must show, 6 digits
  int hma_handler = -1;  // the position of a handler the band must show in the HMA
  int wrapped_handler = -1;  // the position of a handler read 1 MiB lower, which its row must say
};

struct Page {
  std::string name;
  std::vector<Image> images;
};

const uint32_t LIST_OF_LISTS = 0x0826;
const FarPtr NOWHERE = make_far_ptr(0x0C00, 0x0040);
const FarPtr NULL_LINK = make_far_ptr(0, 0);

// DOS's own block, a free one, two programs (one named in its block, one by
// its environment's program path) and upper memory with a named driver;
// `size` bytes, 1 MiB or with the HMA.
ImageBuilder dos_machine(size_t size = census_image::MEGABYTE) {
  ImageBuilder image(size);
  census_test::put_list_of_lists(image, LIST_OF_LISTS, 0x016F, 0x9FFF);
  census_test::put_blocks(image, {
                                     {0x016F, 'M', 0x0008, 0x0001, ""},
                                     {0x0171, 'M', 0x0000, 0x0004, ""},
                                     {0x0176, 'M', 0x0177, 0x0800, "ALPHA"},
                                     {0x0977, 'M', 0x0978, 0x0010, ""},
                                     {0x0988, 'M', 0x0978, 0x2000, ""},
                                     {0x2989, 'Z', 0x298A, 0x7675, "COMMAND"},
                                     {0x9FFF, 'M', 0x0008, 0x3000, "SC"},
                                     {0xD000, 'M', 0xD001, 0x0400, "MOUSE"},
                                     {0xD401, 'Z', 0x0000, 0x1BFE, ""},
                                 });
  census_test::put_program(image, 0x0978, 0x0A00, std::string("PATH=C:\\DOS\0", 12), "C:\\DRIVERS\\BETA.COM");
  return image;
}

// The same machine with a TSR of 320 bytes (14h paragraphs) in front of
// COMMAND's block.
ImageBuilder tsr_machine() {
  ImageBuilder image = dos_machine();
  census_test::put_blocks(image, {
                                     {0x2989, 'M', 0x298A, 0x0014, "TINY"},
                                     {0x299E, 'Z', 0x299F, 0x7660, "COMMAND"},
                                 });
  return image;
}

// `count` handlers of 1 unit, 24 bytes apart from linear 10000h on, on a
// machine without DOS.
std::vector<FarPtr> packed_handlers(uint32_t count) {
  std::vector<FarPtr> handlers;
  for (uint32_t i = 0; i < count; ++i) handlers.push_back(census_test::at_linear(0x10000 + 24 * i));
  return handlers;
}

void write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || fclose(out) != 0) {
    fprintf(stderr, "page_images: cannot write %s\n", path.c_str());
    exit(1);
  }
}

std::string address(FarPtr at) {
  char text[10];
  snprintf(text, sizeof text, "%04X:%04X", at.segment, at.offset);
  return text;
}

std::string addresses(const std::vector<FarPtr>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) out += (i ? ", \"" : "\"") + address(list[i]) + "\"";
  return out + "]";
}

// A text as the inside of a JSON string.
std::string json_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: page_images FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<Page> pages;

  // The typical machine: three drivers, one in upper memory, the chain
  // ending at the BIOS.
  const std::vector<FarPtr> typical = {make_far_ptr(0x0177, 0x0100), make_far_ptr(0x0989, 0x0200),
                                       make_far_ptr(0xD001, 0x0040)};
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, typical, {200, 100, 7}, make_far_ptr(0xF000, 0x1060));
    write(folder + "/typical.img", image.bytes());
  }
  pages.push_back({"typical",
                   {{"typical.img", typical, {}, "signature",
                     "total 307, exit status 51 end: F000:1060 (owner -) does not carry the signature: 00 00 00 00 00 00 00 00 00 00 "
                     "\"..........\" is not \"KVR DRIVER\""}}});

  // A loop: the fourth links back to the second.
  const std::vector<FarPtr> loop = {make_far_ptr(0x0177, 0x0100), make_far_ptr(0x0177, 0x0200),
                                    make_far_ptr(0x0989, 0x0100), make_far_ptr(0x2A00, 0x0000)};
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, loop, {1, 2, 3, 4}, loop[1]);
    write(folder + "/loop.img", image.bytes());
  }
  pages.push_back({"loop",
                   {{"loop.img", loop, {}, "loop",
                     "total 10, exit status 10 end: the last handler links back to handler 1 at 0177:0200 (a loop)"}}});

  // A near miss ("KVR DRIVEr"), two handlers beyond it, then a null link.
  const std::vector<FarPtr> before = {make_far_ptr(0x0177, 0x0100)};
  const std::vector<FarPtr> beyond = {make_far_ptr(0x0989, 0x0100), make_far_ptr(0xD001, 0x0100)};
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, before, {9}, NOWHERE).put_header(NOWHERE, 50, beyond[0], "KVR DRIVEr");
    image.put_header(beyond[0], 4, beyond[1]).put_header(beyond[1], 5, NULL_LINK);
    write(folder + "/near_miss.img", image.bytes());
  }
  pages.push_back({"near_miss",
                   {{"near_miss.img", before, beyond, "near_miss",
                     "total 9, exit status 9 end: 0C00:0040 (owner ?) does not carry the signature: 4B 56 52 20 44 52 49 56 45 [72] "
                     "\"KVR DRIVE[r]\" is not \"KVR DRIVER\" near miss: byte 23 is 72, not 52 beyond it, not counted: 2 "
                     "handlers; beyond end: a null link, 0000:0000, ends the chain \xE2\x9A\xA0 warning: "
                     "the header at 0C00:0040 nearly carries the signature: the handlers beyond it are not counted"}}});

  // A null link after two drivers.
  const std::vector<FarPtr> two = {make_far_ptr(0x0177, 0x0100), make_far_ptr(0x0989, 0x0100)};
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, two, {3, 4}, NULL_LINK);
    write(folder + "/null_link.img", image.bytes());
  }
  pages.push_back({"null_link",
                   {{"null_link.img", two, {}, "null_link",
                     "total 7, exit status 7 end: a null link, 0000:0000, ends the chain"}}});

  // An ELF core of a PC with a VGA card: nothing at A0000h-BFFFFh, where
  // the second driver's link leads.
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, two, {3, 4}, make_far_ptr(0xB000, 0x0100));
    std::vector<uint8_t> bytes = image.bytes();
    bytes.resize(0x110000, 0);
    const std::vector<uint8_t> low(bytes.begin(), bytes.begin() + 0xA0000);
    const std::vector<uint8_t> high(bytes.begin() + 0xC0000, bytes.end());
    write(folder + "/hole.elf", census_test::ElfWriter(census_test::ElfLayout{}).core(
                                    {census_test::ElfSegment{0, low}, census_test::ElfSegment{0xC0000, high}}));
  }
  pages.push_back({"hole",
                   {{"hole.elf", two, {}, "not_in_dump",
                     "total 7 before the hole, exit status unknown end: the dump does not hold the header at B000:0100 "
                     "(linear 0B0100) \xE2\x9A\xA0 warning: the walk reached memory the dump does not hold: the total is the total "
                     "before the hole"}}});

  // A damaged arena: the block after ALPHA's is neither M nor Z.
  {
    ImageBuilder image = dos_machine();
    image.put_byte(make_far_ptr(0x0977, 0), 'Q');
    image.put_chain(0x66, two, {3, 4}, NOWHERE);
    write(folder + "/damaged.img", image.bytes());
  }
  pages.push_back({"damaged", {{"damaged.img", two, {}, "signature"}}});

  // A driver in upper memory, owned by its program there.
  const std::vector<FarPtr> upper = {make_far_ptr(0xD001, 0x0100)};
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, upper, {12}, NOWHERE);
    write(folder + "/upper_owner.img", image.bytes());
  }
  pages.push_back({"upper_owner", {{"upper_owner.img", upper, {}, "signature"}}});

  // 40,000 drivers of 1 unit, each header right behind the last.
  const std::vector<FarPtr> many = packed_handlers(40000);
  {
    ImageBuilder image;
    image.put_chain(0x66, many, std::vector<uint8_t>(many.size(), 1), NOWHERE);
    write(folder + "/many.img", image.bytes());
  }
  pages.push_back({"many", {{"many.img", many, {}, "signature"}}});

  pages.push_back({"two_images", {pages[0].images[0], pages[1].images[0]}});

  // A TSR of 320 bytes holding the second handler.
  const std::vector<FarPtr> tsr = {make_far_ptr(0x0177, 0x0100), make_far_ptr(0x298A, 0x0100)};
  {
    ImageBuilder image = tsr_machine();
    image.put_chain(0x66, tsr, {2, 3}, make_far_ptr(0xF000, 0x1060));
    write(folder + "/tsr.img", image.bytes());
  }
  pages.push_back({"tsr", {{"tsr.img", tsr, {}, "signature", "", "", "029890"}}});

  // A handler in the HMA, of a dump that holds it.
  const std::vector<FarPtr> high = {make_far_ptr(0x0177, 0x0100), make_far_ptr(0xFFFF, 0x0100)};
  {
    ImageBuilder image = dos_machine(0x10FFF0);
    image.put_chain(0x66, high, {2, 3}, make_far_ptr(0xF000, 0x1060));
    write(folder + "/hma.img", image.bytes());
  }
  pages.push_back({"hma", {{"hma.img", high, {}, "signature", "", "", "", 1}}});

  // The same chain in a dump of 1 MiB: the second header is read wrapped,
  // at 0000F0h (where the builder puts it).
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, high, {2, 3}, make_far_ptr(0xF000, 0x1060));
    write(folder + "/wrapped.img", image.bytes());
  }
  pages.push_back({"wrapped",
                   {{"wrapped.img", high, {}, "signature",
                     "total 5, exit status 5 end: F000:1060 (owner -) does not carry the signature: 00 00 00 00 00 00 00 "
                     "00 00 00 \"..........\" is not \"KVR DRIVER\" note: the walk read at or past 100000h, which the "
                     "dump does not hold: read as an 8086 reads it, wrapped to 1 MiB lower (A20 off)",
                     "", "", -1, 1}}});

  // Loops of 300 handlers: back to #5, drawn, and to #260, past the boxes
  // drawn.
  const std::vector<FarPtr> long_loop = packed_handlers(300);
  for (uint32_t target : {5u, 260u}) {
    ImageBuilder image;
    image.put_chain(0x66, long_loop, std::vector<uint8_t>(long_loop.size(), 1), long_loop[target]);
    write(folder + "/loop_" + std::to_string(target) + ".img", image.bytes());
  }
  pages.push_back({"long_loops", {{"loop_5.img", long_loop, {}, "loop"}, {"loop_260.img", long_loop, {}, "loop"}}});

  // A physical dump of a PC whose memory manager maps upper memory: DOS's
  // blocks lead on to D000h, which it shows as 00h bytes, and the walk
  // reads there; the report refuses it.
  {
    ImageBuilder image = dos_machine();
    image.put_bytes(make_far_ptr(0xD000, 0), std::string(16, '\0'));
    image.put_chain(0x66, {make_far_ptr(0x0177, 0x0100)}, {2}, make_far_ptr(0xD001, 0x0040));
    write(folder + "/physical.img", image.bytes());
  }
  pages.push_back({"physical", {{"physical.img", {}, {}, "", "", "the dump does not show the upper memory DOS uses"}}});

  // Images that cannot be read: beside one that can, and alone.
  const Image missing{"missing.img", {}, {}, "", "", "No such file or directory"};
  pages.push_back({"unreadable", {pages[0].images[0], missing}});
  pages.push_back({"none_read", {missing}});

  std::string manifest = "{";
  for (size_t p = 0; p < pages.size(); ++p) {
    manifest += (p ? ",\n \"" : "\n \"") + pages[p].name + "\": [";
    for (size_t i = 0; i < pages[p].images.size(); ++i) {
      const Image& image = pages[p].images[i];
      manifest += (i ? ", " : "") + std::string("{\"file\": \"") + image.file + "\", \"counted\": " +
                  addresses(image.counted) + ", \"beyond\": " + addresses(image.beyond) + ", \"end\": \"" + image.end +
                  "\", \"answer\": \"" + json_text(image.answer) + "\", \"unreadable\": \"" + image.unreadable +
                  "\", \"small_block\": \"" + image.small_block +
                  "\", \"hma_handler\": " + std::to_string(image.hma_handler) +
                  ", \"wrapped_handler\": " + std::to_string(image.wrapped_handler) + "}";
    }
    manifest += "]";
  }
  manifest += "\n}\n";
  write(folder + "/pages.json", std::vector<uint8_t>(manifest.begin(), manifest.end()));
  return 0;
}
