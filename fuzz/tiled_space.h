// An address space filled with a fuzzer's input repeated, so that links
// land on bytes of the input wherever they point and chains can loop
// through aliases.
#ifndef CENSUS_FUZZ_TILED_SPACE_H
#define CENSUS_FUZZ_TILED_SPACE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

inline void fill_tiled(std::vector<uint8_t>& space, const uint8_t* tile, size_t tile_size) {
  size_t filled = tile_size < space.size() ? tile_size : space.size();
  memcpy(space.data(), tile, filled);
  for (; filled < space.size(); filled *= 2) {
    memcpy(space.data() + filled, space.data(), filled < space.size() - filled ? filled : space.size() - filled);
  }
}

#endif
