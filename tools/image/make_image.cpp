// make_image: writes a memory image for the host census.
//
//   make_image typical FILE       the chain of two drivers (200 and 100
//                                 units) behind vector 0x66: status 44
//   make_image chain N FILE       N drivers of 1 unit behind vector 0x66
//   make_image loop N FILE        the same, the last linking back to the first
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using census_image::ImageBuilder;

ImageBuilder typical_run() {
  ImageBuilder image;
  image.put_chain(0x66, {make_far_ptr(0x1A2B, 0x0100), make_far_ptr(0x4D3C, 0x0200)}, {200, 100},
                  make_far_ptr(0x0C00, 0x0040));
  return image;
}

ImageBuilder long_chain(size_t drivers, bool loops) {
  ImageBuilder image;
  const std::vector<census::FarPtr> handlers = census_image::packed_handlers(drivers);
  const census::FarPtr end = loops ? handlers.front() : make_far_ptr(0, 0x400);
  image.put_chain(0x66, handlers, std::vector<uint8_t>(drivers, 1), end);
  return image;
}

int usage() {
  fputs("usage: make_image typical FILE | make_image chain|loop N FILE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ImageBuilder image;
  const char* path = nullptr;
  if (argc == 3 && strcmp(argv[1], "typical") == 0) {
    image = typical_run();
    path = argv[2];
  } else if (argc == 4 && (strcmp(argv[1], "chain") == 0 || strcmp(argv[1], "loop") == 0)) {
    const long drivers = strtol(argv[2], nullptr, 10);
    if (drivers < 1 || drivers > 40000) return usage();
    image = long_chain(static_cast<size_t>(drivers), strcmp(argv[1], "loop") == 0);
    path = argv[3];
  } else {
    return usage();
  }
  FILE* out = fopen(path, "wb");
  if (out == nullptr || fwrite(image.bytes().data(), 1, image.bytes().size(), out) !=
                            image.bytes().size() ||
      fclose(out) != 0) {
    perror(path);
    return 1;
  }
  return 0;
}
