/*
 * Checks how a view of real-mode memory turns segment:offset reads into bytes of a flat image. A
 * patterned image supplies the bytes, and each test works out by hand which index a read must
 * reach, then compares. The tests go from wrapping inside a segment, to addresses past 1 MiB, to
 * images with gaps. In the last two, the view also writes what its reads met into a record that
 * the caller owns, so those checks depend on which reads came before.
 */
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
  // Bytes 64 KiB apart must differ, or a missed wrap would go unseen: index 12340h gives 40h ^ 23h
  // ^ 07h = 64h, while 22340h gives 40h ^ 23h ^ 0Eh = 6Dh.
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
  // The high byte comes from offset 0 of the same segment, linear 12340h, and not from the next
  // linear address, 22340h.
  EXPECT_EQ(memory.read_word(last), at(image, base + 0xFFFF) | at(image, base) << 8);
  EXPECT_EQ(memory.read_word(make_far_ptr(0x1234, 0x10)), at(image, base + 0x10) | at(image, base + 0x11) << 8);

  // FFFCh is the last offset whose four bytes fit; from FFFEh the wrap falls between the pointer's
  // two words, and from FFFDh and FFFFh inside one of them.
  for (uint16_t offset : std::vector<uint16_t>{0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF, 0x0000}) {
    const FarPtr ptr = memory.read_far_ptr(make_far_ptr(0x1234, offset));
    // The sum is an int, so the cast is what drops the carry: FFFEh + 2 = 10000h becomes 0.
    auto byte = [&](uint16_t k) { return at(image, base + static_cast<uint16_t>(offset + k)); };
    EXPECT_EQ(ptr.offset, byte(0) | byte(1) << 8) << std::hex << offset;
    EXPECT_EQ(ptr.segment, byte(2) | byte(3) << 8) << std::hex << offset;
  }

  // Ten bytes from FFF6h end exactly at FFFFh; from FFF7h the tenth wraps to offset 0.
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
    // Indices into the image. The 108000h case shows that wrapping is decided by address: 107FF0h
    // is held and read in place, while 10FFEFh is not and drops by 100000h to FFEFh.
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

namespace {

// With a map of held bytes, each read of a byte outside it reads 0 and is
// noted; the first one stays the one noted.
TEST(RealModeMemory, BytesTheImageLacksReadAsZeroAndAreNoted) {
  const std::vector<uint8_t> image = numbered_image(platform::RealModeMemory::ADDRESS_SPACE);
  // Both ends of a range are inclusive, so the gap is the eight bytes 12340h to 12347h.
  const platform::LinearRange held[] = {{0, 0x1233F}, {0x12348, 0x10FFEF}};  // not 1234:0000-0007
  platform::ReadRecord holes;
  const platform::RealModeMemory memory(image.data(), held, 2, &holes);

  const struct {
    FarPtr at;
    uint16_t length;
    bool held;
  } ranges[] = {
      {make_far_ptr(0x1234, 0x0008), 0xFFF8, true},
      {make_far_ptr(0x1234, 0x0007), 1, false},
      {make_far_ptr(0x1234, 0xFFF8), 8, true},
      {make_far_ptr(0x1234, 0xFFF8), 9, false},  // wraps to 1234:0000
      {make_far_ptr(0x1233, 0x0010), 1, false},  // the same byte by another name
      {make_far_ptr(0x1233, 0x0000), 16, true},
  };
  for (const auto& r : ranges) {
    EXPECT_EQ(memory.holds(r.at, r.length), r.held)
        << std::hex << r.at.segment << ":" << r.at.offset << "+" << r.length;
  }
  // Asking whether bytes are held is not a read and leaves the record untouched.
  EXPECT_FALSE(memory.hole_read());
  // These ten bytes run from 1233Ch to 12345h, into the gap, so no pointer is given; the next
  // block stops at 1233Fh and is pointed to inside the image itself.
  EXPECT_EQ(memory.contiguous(make_far_ptr(0x1233, 0x000C), 10), nullptr);
  EXPECT_EQ(memory.contiguous(make_far_ptr(0x1233, 0x0000), 16), image.data() + 0x12330);

  // This read touches 12340h; the later ones start at 12345h and 12346h and must not replace it as
  // the first hole.
  EXPECT_EQ(memory.read_far_ptr(make_far_ptr(0x1234, 0xFFFE)).segment, 0);  // bytes 1234:0000-0001
  EXPECT_EQ(memory.read_byte(make_far_ptr(0x1234, 0x0005)), 0);
  uint8_t bytes[4];
  memory.read_bytes(make_far_ptr(0x1234, 0x0006), 4, bytes);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[2], image[0x12348]);
  EXPECT_TRUE(memory.hole_read());
  EXPECT_EQ(memory.first_hole(), 0x12340u);
  // Any address inside the gap gives the whole gap, here asked from its middle.
  const platform::LinearRange lacking = memory.lacking_range(0x12345);
  EXPECT_EQ(lacking.first, 0x12340u);
  EXPECT_EQ(lacking.last, 0x12347u);

  // without a map, nothing is ever a hole
  const platform::RealModeMemory whole(image.data());
  EXPECT_TRUE(whole.holds(make_far_ptr(0x1234, 0), 0xFFFF));
  whole.read_byte(make_far_ptr(0x1234, 0));
  EXPECT_FALSE(whole.hole_read());
}

// Each view with a record notes whether a read reached linear 100000h or
// above, by any of the reads, whatever the image holds there.
TEST(RealModeMemory, ReadsAtOrPastOneMegabyteAreNoted) {
  const std::vector<uint8_t> image = numbered_image(platform::RealModeMemory::ADDRESS_SPACE);
  // The map holds everything up to FFFF:FFFF, so the answer must be the same with it and without
  // it.
  const platform::LinearRange held[] = {{0, 0x10FFEF}};
  const struct {
    const char* name;
    void (*read)(const platform::RealModeMemory&);
    bool beyond;
  } cases[] = {
      {"the last byte below", [](const platform::RealModeMemory& m) { m.read_byte(make_far_ptr(0xFFFF, 0x000F)); },
       false},
      {"a word up to it", [](const platform::RealModeMemory& m) { m.read_word(make_far_ptr(0xF000, 0xFFFE)); }, false},
      {"the first byte past it", [](const platform::RealModeMemory& m) { m.read_byte(make_far_ptr(0xFFFF, 0x0010)); },
       true},
      {"a word across it", [](const platform::RealModeMemory& m) { m.read_word(make_far_ptr(0xFFFF, 0x000F)); }, true},
      {"a word that wraps in its segment, below it",
       [](const platform::RealModeMemory& m) { m.read_word(make_far_ptr(0xF000, 0xFFFF)); }, false},
      {"a header's block across it",
       [](const platform::RealModeMemory& m) { m.contiguous(make_far_ptr(0xFFFF, 0x0000), 24); }, true},
      {"a link that wraps in its segment, below it",
       [](const platform::RealModeMemory& m) { m.read_far_ptr(make_far_ptr(0x0100, 0xFFFE)); }, false},
  };
  for (const auto& c : cases) {
    for (const bool with_map : {false, true}) {
      // A new record for each run keeps one case's read out of the next case's answer.
      platform::ReadRecord record;
      const platform::RealModeMemory memory(image.data(), with_map ? held : nullptr, with_map ? 1 : 0, &record);
      c.read(memory);
      EXPECT_EQ(memory.read_beyond_1mib(), c.beyond) << c.name << (with_map ? ", with a map" : "");
    }
  }
  // The read does reach 100000h, but with no record there is nowhere to note it.
  const platform::RealModeMemory unrecorded(image.data());
  unrecorded.read_byte(make_far_ptr(0xFFFF, 0x0010));
  EXPECT_FALSE(unrecorded.read_beyond_1mib());
}

}  // namespace
