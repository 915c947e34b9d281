// The DOS environment block lookup, over a block in host memory.
#include "platform/environment_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "census/service_vector.h"
#include "tests/census/environment_limit_cases.h"

namespace {

// One 64 KiB segment standing for the process's environment block.
struct TestBlock {
  static std::vector<uint8_t> bytes;
  static bool is_present;
  static bool present() { return is_present; }
  static uint8_t byte_at(uint16_t offset) { return bytes.at(offset); }
};
std::vector<uint8_t> TestBlock::bytes;
bool TestBlock::is_present = true;

// Lays `text` out from offset 0; the rest of the segment holds `fill`.
uint16_t select_from_block(const std::string& text, uint8_t fill = 0) {
  TestBlock::bytes.assign(0x10000, fill);
  std::copy(text.begin(), text.end(), TestBlock::bytes.begin());
  return census::select_service_vector(platform::EnvironmentBlock<TestBlock>());
}

std::string entries(const std::vector<std::string>& list) {
  std::string block;
  for (const std::string& entry : list) block += entry + '\0';
  return block + '\0';
}

TEST(EnvironmentBlock, FindsTheFirstExactEntryInBlockOrder) {
  const struct {
    const char* why;
    std::string block;
    uint16_t expected;
  } cases[] = {
      {"empty block", std::string(1, '\0'), 0x66},
      {"one entry", entries({"KVR DS=67"}), 0x67},
      {"after others", entries({"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM", "KVR DS=2F"}), 0x2F},
      {"first of two", entries({"KVR DS=67", "KVR DS=68"}), 0x67},
      {"near misses passed over", entries({"kvr ds=1", "KVR\tDS=2", "KVR DS =3", "KVR DSX=4", "KVR DS", "KVR DS=5"}), 0x05},
      {"empty entry ends the list", entries({"A=1"}) + entries({"KVR DS=67"}), 0x66},
      {"value holds no number", entries({"KVR DS=zz", "KVR DS=67"}), 0x66},
  };
  for (const auto& c : cases) EXPECT_EQ(select_from_block(c.block), c.expected) << c.why;
}

TEST(EnvironmentBlock, AbsentBlockKeepsTheDefault) {
  TestBlock::is_present = false;
  EXPECT_EQ(select_from_block(entries({"KVR DS=67"})), 0x66);
  TestBlock::is_present = true;
}

// Offset FFFF ends every text, so a block without its terminator can neither
// run on into offset 0 nor hang the lookup.
TEST(EnvironmentBlock, NeverLeavesTheSegment) {
  for (const census_cases::LimitBlock& c : census_cases::blocks_at_their_limits()) {
    EXPECT_EQ(select_from_block(std::string(c.block.begin(), c.block.end()), 'K'), c.expected) << c.why;
  }
}

}  // namespace
