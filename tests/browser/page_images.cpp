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
};

struct Page {
  std::string name;
  std::vector<Image> images;
};

const uint32_t LIST_OF_LISTS = 0x0826;
const FarPtr NOWHERE = make_far_ptr(0x0C00, 0x0040);
const FarPtr NULL_LINK = make_far_ptr(0, 0);

// DOS's own block, a free one, two programs (one named in its block, one by
// its environment's program path) and upper memory with a named driver.
ImageBuilder dos_machine() {
  ImageBuilder image;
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
  pages.push_back({"typical", {{"typical.img", typical, {}, "signature"}}});

  // A loop: the fourth links back to the second.
  const std::vector<FarPtr> loop = {make_far_ptr(0x0177, 0x0100), make_far_ptr(0x0177, 0x0200),
                                    make_far_ptr(0x0989, 0x0100), make_far_ptr(0x2A00, 0x0000)};
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, loop, {1, 2, 3, 4}, loop[1]);
    write(folder + "/loop.img", image.bytes());
  }
  pages.push_back({"loop", {{"loop.img", loop, {}, "loop"}}});

  // A near miss ("KVR DRIVEr"), two handlers beyond it, then a null link.
  const std::vector<FarPtr> before = {make_far_ptr(0x0177, 0x0100)};
  const std::vector<FarPtr> beyond = {make_far_ptr(0x0989, 0x0100), make_far_ptr(0xD001, 0x0100)};
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, before, {9}, NOWHERE).put_header(NOWHERE, 50, beyond[0], "KVR DRIVEr");
    image.put_header(beyond[0], 4, beyond[1]).put_header(beyond[1], 5, NULL_LINK);
    write(folder + "/near_miss.img", image.bytes());
  }
  pages.push_back({"near_miss", {{"near_miss.img", before, beyond, "near_miss"}}});

  // A null link after two drivers.
  const std::vector<FarPtr> two = {make_far_ptr(0x0177, 0x0100), make_far_ptr(0x0989, 0x0100)};
  {
    ImageBuilder image = dos_machine();
    image.put_chain(0x66, two, {3, 4}, NULL_LINK);
    write(folder + "/null_link.img", image.bytes());
  }
  pages.push_back({"null_link", {{"null_link.img", two, {}, "null_link"}}});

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
  pages.push_back({"hole", {{"hole.elf", two, {}, "not_in_dump"}}});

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

  // 40,000 drivers of 1 unit, each header right behind the last, from
  // linear 10000h on, on a machine without DOS.
  std::vector<FarPtr> many;
  for (uint32_t i = 0; i < 40000; ++i) {
    const uint32_t linear = 0x10000 + 24 * i;
    many.push_back(make_far_ptr(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)));
  }
  {
    ImageBuilder image;
    image.put_chain(0x66, many, std::vector<uint8_t>(many.size(), 1), NOWHERE);
    write(folder + "/many.img", image.bytes());
  }
  pages.push_back({"many", {{"many.img", many, {}, "signature"}}});

  pages.push_back({"two_images", {pages[0].images[0], pages[1].images[0]}});

  std::string manifest = "{";
  for (size_t p = 0; p < pages.size(); ++p) {
    manifest += (p ? ",\n \"" : "\n \"") + pages[p].name + "\": [";
    for (size_t i = 0; i < pages[p].images.size(); ++i) {
      const Image& image = pages[p].images[i];
      manifest += (i ? ", " : "") + std::string("{\"file\": \"") + image.file + "\", \"counted\": " +
                  addresses(image.counted) + ", \"beyond\": " + addresses(image.beyond) + ", \"end\": \"" + image.end +
                  "\"}";
    }
    manifest += "]";
  }
  manifest += "\n}\n";
  write(folder + "/pages.json", std::vector<uint8_t>(manifest.begin(), manifest.end()));
  return 0;
}
