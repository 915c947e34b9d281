// CENSUS.COM on the tables of the service vector's selection, each value
// and each environment as an environment block.  Every 16-bit number's entry
// in the low 64 KiB (and, through the wrap, FFFF:8000 and up) points at a
// driver of its own whose unit count tells the numbers apart, so the exit
// status shows which vector the program chose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/census/case_groups.h"
#include "tests/census/service_vector_cases.h"
#include "tests/emu8086/census_com_cases.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using emu8086::EnvironmentBlock;
using emu8086::MachineSetup;

constexpr uint32_t ENTRIES = 0x4000;  // 64 KiB of far pointers
constexpr uint32_t FIRST_HANDLER = 0x10000;

// Statuses that differ for nearby and for look-alike numbers.
uint8_t units_of_entry(uint32_t entry) {
  return static_cast<uint8_t>(entry * 0x9Du + (entry >> 8) * 0x3Bu + 1u);
}

const std::vector<uint8_t>& every_vector_hooked() {
  static const std::vector<uint8_t> image = [] {
    census_image::ImageBuilder builder;
    const census::FarPtr nowhere = make_far_ptr(0x7000, 0);
    for (uint32_t entry = 0; entry < ENTRIES; ++entry) {
      const uint32_t linear = FIRST_HANDLER + entry * census_image::HEADER_SIZE;
      const census::FarPtr handler = make_far_ptr(static_cast<uint16_t>(linear >> 4), linear & 15);
      builder.set_vector(static_cast<uint16_t>(entry), handler).put_header(handler, units_of_entry(entry), nowhere);
    }
    return builder.bytes();
  }();
  return image;
}

MachineSetup with_environment(EnvironmentBlock block) {
  MachineSetup setup;
  setup.memory = every_vector_hooked();
  setup.environment = std::move(block);
  return setup;
}

// The entry's text, cut at the segment's end when it is longer: such a block
// has no terminator, and offset FFFFh ends the lookup.
EnvironmentBlock value_block(const std::string& value) {
  const std::string entry = "KVR DS=" + value;
  std::vector<uint8_t> bytes(entry.begin(), entry.end());
  bytes.insert(bytes.end(), {0, 0});
  if (bytes.size() > emu8086::SEGMENT_SIZE) bytes.resize(emu8086::SEGMENT_SIZE);
  return EnvironmentBlock::from_bytes(bytes);
}

uint32_t entry_number(uint16_t vector) {
  const census::FarPtr entry = census_image::vector_entry(vector);
  return ((uint32_t{entry.segment} << 4) + entry.offset) % census_image::MEGABYTE / 4;
}

// Every number the tables select, other than the default itself, gives
// another status than 66h does, so no case passes by falling back on 66h.
TEST(CensusComTables, TheImageTellsTheVectorsApart) {
  std::vector<uint16_t> numbers;
  for (const auto& group : census_cases::value_groups()) {
    for (const census_cases::ValueCase& c : group.second) {
      if (c.expected != census_cases::NO_NUMBER) numbers.push_back(static_cast<uint16_t>(c.expected));
    }
  }
  for (const census_cases::EnvironmentCase& c : census_cases::environment_cases()) numbers.push_back(c.expected);
  for (uint16_t number : numbers) {
    if (entry_number(number) == entry_number(0x66)) continue;
    EXPECT_NE(units_of_entry(entry_number(number)), units_of_entry(0x66)) << "vector 0x" << std::hex << number;
  }
}

class CensusComValues : public testing::TestWithParam<std::string> {};

TEST_P(CensusComValues, ReadsTheValueAsTheCore) {
  for (const census_cases::ValueCase& c : census_cases::value_cases(GetParam())) {
    emu8086::expect_same_status("KVR DS=" + census_cases::quoted(c.text), with_environment(value_block(c.text)));
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, CensusComValues,
                         testing::ValuesIn(census_cases::group_names(census_cases::value_groups())),
                         census_cases::GroupTestName());

TEST(CensusComTables, SelectsTheVectorAsTheCore) {
  for (const census_cases::EnvironmentCase& c : census_cases::environment_cases()) {
    emu8086::expect_same_status(c.why, with_environment(EnvironmentBlock::from_entries(c.entries)));
  }
}

TEST(CensusComTables, NoEnvironmentBlockKeepsTheDefault) {
  emu8086::expect_same_status("PSP:2Ch = 0", with_environment(EnvironmentBlock::none()));
}

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// "A=1" entries from offset 0 up to `end`, the byte before `end` a NUL.
std::string filler_up_to(size_t end) {
  std::string block;
  while (block.size() < end) block += std::string("A=1") + '\0';
  block.resize(end, 'B');
  block[end - 1] = '\0';
  return block;
}

// Blocks at DOS's 32 KiB and at the segment's end, where offset FFFFh ends
// every text and the lookup.
TEST(CensusComTables, EnvironmentBlocksAtTheirLimits) {
  const std::string tail = "KVR DS=12345678";  // from FFF0h to FFFEh
  const struct {
    const char* why;
    std::vector<uint8_t> block;
  } cases[] = {
      {"32 KiB, the entry last", bytes_of(filler_up_to(0x7FF0) + "KVR DS=67" + std::string(2, '\0'))},
      {"64 KiB, a digit at FFFFh and no terminator", bytes_of(filler_up_to(0xFFF0) + tail + "9")},
      {"64 KiB, the entry ending in a NUL at FFFFh", bytes_of(filler_up_to(0xFFF0) + tail + std::string(1, '\0'))},
      {"64 KiB, one entry filling the segment", std::vector<uint8_t>(0x10000, 'A')},
      {"64 KiB, the name alone up to FFFFh", bytes_of(filler_up_to(0xFFF9) + "KVR DS")},
      {"64 KiB, \"KVR DS=\" ending at FFFFh", bytes_of(filler_up_to(0xFFF9) + "KVR DS=")},
      {"64 KiB, no match up to FFFFh", bytes_of(filler_up_to(0xFFF0) + "XXXXXXXXXXXXXXXY")},
      {"64 KiB of zeros after the value", bytes_of("KVR DS=2F" + std::string(0x10000 - 9, '\0'))},
  };
  for (const auto& c : cases) {
    emu8086::expect_same_status(c.why, with_environment(EnvironmentBlock::from_bytes(c.block)));
  }
}

}  // namespace
