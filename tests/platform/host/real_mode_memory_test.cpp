#include "platform/host/real_mode_memory.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::AddressSpace;

// An image whose byte i is a mix of i's bits, so every address reads apart.
std::vector<uint8_t> numbered_image(size_t size) {
  std::vector<uint8_t> image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i ^ (i >> 8) ^ (i >> 16) * 7);
  return image;
}

uint8_t at(const std::vector<uint8_t>& image, uint32_t linear) { return image[linear]; }

TEST(RealModeMemory, ReadsWrapInsideTheSegment) {
  const std::vector<uint8_t> image = numbered_image(0x100000);
  const AddressSpace space(image);
  const platform::RealModeMemory memory = space.memory();
  const FarPtr last = make_far_ptr(0x1234, 0xFFFF);
  const uint32_t base = 0x12340;

  EXPECT_EQ(memory.read_byte(last), at(image, base + 0xFFFF));
  EXPECT_EQ(memory.read_word(last), at(image, base + 0xFFFF) | at(image, base) << 8);
  EXPECT_EQ(memory.read_word(make_far_ptr(0x1234, 0x10)), at(image, base + 0x10) | at(image, base + 0x11) << 8);

  for (uint16_t offset : std::vector<uint16_t>{0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF, 0x0000}) {
    const FarPtr ptr = memory.read_far_ptr(make_far_ptr(0x1234, offset));
    auto byte = [&](uint16_t k) { return at(image, base + static_cast<uint16_t>(offset + k)); };
    EXPECT_EQ(ptr.offset, byte(0) | byte(1) << 8) << std::hex << offset;
    EXPECT_EQ(ptr.segment, byte(2) | byte(3) << 8) << std::hex << offset;
  }

  for (uint16_t offset : std::vector<uint16_t>{0x0000, 0xFFF0, 0xFFF6, 0xFFF7, 0xFFFF}) {
    uint8_t bytes[10];
    memory.read_bytes(make_far_ptr(0x1234, offset), 10, bytes);
    for (uint16_t i = 0; i < 10; ++i) {
      EXPECT_EQ(bytes[i], at(image, base + static_cast<uint16_t>(offset + i))) << std::hex << offset << "+" << i;
    }
  }
}

// Past 1 MiB the address lines wrap, unless the image itself goes on.
TEST(RealModeMemory, HighMemoryComesFromTheImageOrWrapsAtOneMiB) {
  const FarPtr top = make_far_ptr(0xFFFF, 0xFFFF);    // linear 0x10FFEF
  const FarPtr high = make_far_ptr(0xFFFF, 0x8000);   // linear 0x107FF0
  const struct {
    size_t size;
    uint32_t top_from, high_from;
  } cases[] = {
      {0x100000, 0xFFEF, 0x7FF0},
      {0x108000, 0xFFEF, 0x107FF0},
      {0x10FFF0, 0x10FFEF, 0x107FF0},
      {0x400000, 0x10FFEF, 0x107FF0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> image = numbered_image(c.size);
    const AddressSpace space(image);
    EXPECT_EQ(space.memory().read_byte(top), image[c.top_from]) << "image of " << c.size;
    EXPECT_EQ(space.memory().read_byte(high), image[c.high_from]) << "image of " << c.size;
  }
}

}  // namespace
