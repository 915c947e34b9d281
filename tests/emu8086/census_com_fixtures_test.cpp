// CENSUS.COM on the walk's fixtures, each machine built with the image
// builder and run on the emulated 8086 against the C++ census.  Headers lie
// below the harness's segments, so the program's stack never reaches them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/emu8086/census_com_cases.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::ImageBuilder;
using emu8086::EnvironmentBlock;
using emu8086::MachineSetup;

const FarPtr A = make_far_ptr(0x1A2B, 0x0100);
const FarPtr B = make_far_ptr(0x4D3C, 0x0200);
const FarPtr C = make_far_ptr(0x2000, 0x0010);
const FarPtr D = make_far_ptr(0x3000, 0x0000);
const FarPtr NOWHERE = make_far_ptr(0x0C00, 0x0040);  // holds no driver

std::string text(FarPtr at) {
  char out[16];
  snprintf(out, sizeof out, "%04X:%04X", at.segment, at.offset);
  return out;
}

struct Fixture {
  std::string name;
  std::function<void(ImageBuilder&)> build;
  std::vector<std::string> environment = {"PATH=C:\\DOS"};
};

void expect_same_statuses(const std::vector<Fixture>& fixtures) {
  for (const Fixture& fixture : fixtures) {
    ImageBuilder image;
    fixture.build(image);
    MachineSetup setup;
    setup.memory = image.bytes();
    setup.environment = EnvironmentBlock::from_entries(fixture.environment);
    emu8086::expect_same_status(fixture.name, setup);
  }
}

TEST(CensusComFixtures, AddsTheUnitsOfEveryRecognisedHeader) {
  expect_same_statuses({
      {"never hooked", [](ImageBuilder&) {}},
      {"vector at no driver", [](ImageBuilder& m) { m.set_vector(0x66, NOWHERE); }},
      {"one driver", [](ImageBuilder& m) { m.put_chain(0x66, {A}, {7}, NOWHERE); }},
      {"unit count 0 goes on", [](ImageBuilder& m) { m.put_chain(0x66, {A, B, C}, {2, 0, 4}, NOWHERE); }},
      {"unit count 255 is unsigned", [](ImageBuilder& m) { m.put_chain(0x66, {A}, {255}, NOWHERE); }},
      {"300 units", [](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {200, 100}, NOWHERE); }},
      {"other vectors are not walked",
       [](ImageBuilder& m) { m.put_chain(0x67, {A}, {7}, NOWHERE).put_chain(0x65, {B}, {9}, NOWHERE); }},
      {"link 0000:0000 is tested like any handler",
       [](ImageBuilder& m) { m.put_chain(0x66, {A}, {5}, make_far_ptr(0, 0)).put_header(make_far_ptr(0, 0), 6, NOWHERE); }},
      {"aliased handler",
       [](ImageBuilder& m) { m.put_chain(0x66, {make_far_ptr(0x2000, 0x0100)}, {3}, make_far_ptr(0x2010, 0x0000)); }},
  });
}

TEST(CensusComFixtures, TotalWrapsModulo65536) {
  expect_same_statuses({
      {"258 drivers of 255 units", [](ImageBuilder& m) {
         m.put_chain(0x66, census_image::packed_handlers(258), std::vector<uint8_t>(258, 255), NOWHERE);
       }},
      {"300 drivers", [](ImageBuilder& m) {
         std::vector<uint8_t> units;
         for (int i = 0; i < 300; ++i) units.push_back(static_cast<uint8_t>(i * 7 + 3));
         m.put_chain(0x66, census_image::packed_handlers(300), units, NOWHERE);
       }},
  });
}

TEST(CensusComFixtures, StopsAtTheFirstSpoiledSignature) {
  const std::string spoiled[] = {
      "KVR DRIVEr", "kVR DRIVER", "KVR DRIVEX", "KVR_DRIVER", "KVRDRIVER ",
      std::string("KVR\0DRIVER", 10), std::string("KVR DRIVE\0", 10), std::string(10, '\0'),
  };
  std::vector<Fixture> fixtures;
  for (const std::string& signature : spoiled) {
    fixtures.push_back({"second signature " + std::string(signature.c_str()) + " (NUL-cut)", [signature](ImageBuilder& m) {
                          m.put_chain(0x66, {A, B, C}, {2, 3, 4}, NOWHERE).put_header(B, 3, C, signature);
                        }});
  }
  expect_same_statuses(fixtures);
}

// A header anywhere from S:FFF0 to S:FFFF has its fields round offset FFFFh;
// 64 KiB further up lies a spoiled signature that a walk carrying into the
// next segment would read.
TEST(CensusComFixtures, FieldsWrapInsideTheHandlersSegment) {
  std::vector<Fixture> fixtures;
  for (uint32_t offset = 0xFFF0; offset <= 0xFFFF; ++offset) {
    const FarPtr handler = make_far_ptr(0x5000, static_cast<uint16_t>(offset));
    fixtures.push_back({"header at " + text(handler), [handler](ImageBuilder& m) {
                          m.put_chain(0x66, {handler, B}, {40, 2}, NOWHERE)
                              .put_bytes(make_far_ptr(0x6000, 0), std::string(16, '\xEE'))
                              .put_bytes(make_far_ptr(0x6000, 0x10), "KVR DRIVEX");
                        }});
  }
  // Links straddling offset FFFFh, from handlers at FFF8h-FFFAh.
  for (uint16_t offset : std::initializer_list<uint16_t>{0xFFF8, 0xFFF9, 0xFFFA}) {
    const FarPtr handler = make_far_ptr(0x5000, offset);
    fixtures.push_back({"straddling link at " + text(handler), [handler](ImageBuilder& m) {
                          m.put_chain(0x66, {A, handler, B}, {1, 40, 2}, NOWHERE);
                        }});
  }
  expect_same_statuses(fixtures);
}

TEST(CensusComFixtures, VectorsAboveFFFollowTheEntryArithmetic) {
  std::vector<Fixture> fixtures;
  for (const char* number : {"100", "2000", "FFFF", "4066", "3FFF", "-1", "1FFF"}) {
    fixtures.push_back({std::string("KVR DS=") + number,
                        [number](ImageBuilder& m) {
                          const uint16_t value = static_cast<uint16_t>(strtol(number, nullptr, 16));
                          m.put_chain(value, {A}, {7}, NOWHERE).put_chain(0x66, {B}, {9}, NOWHERE);
                        },
                        {"PATH=C:\\DOS", std::string("KVR DS=") + number}});
  }
  expect_same_statuses(fixtures);
}

TEST(CensusComFixtures, LoopsEndWithEachHandlerCountedOnce) {
  expect_same_statuses({
      {"A -> B -> A", [](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {5, 7}, A); }},
      {"A -> A", [](ImageBuilder& m) { m.put_chain(0x66, {A}, {9}, A); }},
      {"A -> B -> C -> B", [](ImageBuilder& m) { m.put_chain(0x66, {A, B, C}, {1, 2, 4}, B); }},
      {"A -> B -> C -> D -> D", [](ImageBuilder& m) { m.put_chain(0x66, {A, B, C, D}, {1, 2, 4, 8}, D); }},
  });
}

// Every split of a chain into a lead-in and a loop, for lengths around the
// powers of two where the cycle finding changes its stride.
TEST(CensusComFixtures, LoopsOfEveryShape) {
  std::vector<Fixture> fixtures;
  for (size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100, 257}) {
    for (size_t loop_start = 0; loop_start < length; ++loop_start) {
      fixtures.push_back({std::to_string(length) + " handlers looping back to number " + std::to_string(loop_start),
                          [length, loop_start](ImageBuilder& m) {
                            const std::vector<FarPtr> handlers = census_image::packed_handlers(length);
                            std::vector<uint8_t> units;
                            for (size_t i = 0; i < length; ++i) units.push_back(static_cast<uint8_t>(i * 37 + 1));
                            m.put_chain(0x66, handlers, units, handlers[loop_start]);
                          }});
    }
  }
  expect_same_statuses(fixtures);
}

// `count` handlers 20 bytes apart (the walk reads bytes 5 to 23 of each),
// filling the memory below the harness's segments and then the memory above
// them, up to 1 MiB.
std::vector<FarPtr> spread_handlers(size_t count) {
  std::vector<FarPtr> handlers;
  uint32_t linear = 0x400;
  for (size_t i = 0; i < count; ++i, linear += 20) {
    if (linear + census::HEADER_LENGTH > emu8086::HARNESS_AREA && linear < uint32_t{emu8086::TOP_OF_MEMORY} << 4) {
      linear = uint32_t{emu8086::TOP_OF_MEMORY} << 4;
    }
    handlers.push_back(make_far_ptr(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)));
  }
  if (linear > emu8086::MEGABYTE) ADD_FAILURE() << count << " handlers do not fit";
  return handlers;
}

// Chains past 32,768 handlers, where the cycle finding's stride reaches
// 65,536 and its counters pass 16 bits; each ends at the place after its
// last handler, which holds zeros, or loops back.
class CensusComLongChains : public testing::TestWithParam<size_t> {};

TEST_P(CensusComLongChains, CountEachHandlerOnce) {
  const size_t length = GetParam();
  const std::vector<FarPtr> places = spread_handlers(length + 1);
  const std::vector<FarPtr> handlers(places.begin(), places.end() - 1);
  std::vector<uint8_t> units(length, 1);
  units[length / 2] = 0x80;
  std::vector<Fixture> fixtures = {
      {std::to_string(length) + " drivers", [&](ImageBuilder& m) { m.put_chain(0x66, handlers, units, places.back()); }},
  };
  for (size_t loop_start : {size_t{0}, size_t{1}, length / 2, length - 1}) {
    fixtures.push_back({std::to_string(length) + " drivers looping back to number " + std::to_string(loop_start),
                        [&, loop_start](ImageBuilder& m) { m.put_chain(0x66, handlers, units, handlers[loop_start]); }});
  }
  expect_same_statuses(fixtures);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CensusComLongChains, testing::Values(32767, 32768, 32769, 40000, 45000));

}  // namespace
