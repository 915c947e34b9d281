/*
 * Checks how a total narrows to a status, then the whole run: the environment selects a vector,
 * the chain there is walked in the image's memory, and the low byte of the 16-bit total becomes
 * the status.
 */
#include "census/census.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/environment.h"
#include "tests/support/typical_machine.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using census_image::AddressSpace;
using census_image::ImageBuilder;

TEST(CensusStatus, IsTheLowByteOfTheTotal) {
  const std::pair<uint16_t, uint8_t> cases[] = {
      {0, 0}, {255, 255}, {256, 0}, {300, 44}, {65790 % 65536, 254}, {0xFFFF, 255},
  };
  for (const auto& c : cases) EXPECT_EQ(census::census_status(c.first), c.second) << c.first;
}

// The run over one image with chains on two vectors: the environment picks
// which of them is counted.
TEST(RunCensus, SelectsThenWalks) {
  ImageBuilder image;
  census_test::put_typical_chains_on_66h_and_67h(image);
  // 258 times 255 is 65790, which wraps to 254 in the 16-bit total.
  image.put_chain(0x2F, census_image::packed_handlers(258), std::vector<uint8_t>(258, 255),
                  make_far_ptr(0x0C00, 0x0040));
  const AddressSpace space(image.bytes());

  // With no number to read, the run falls back to 66h, whose 300 units give 44; nothing hooks 68h,
  // so it gives 0.
  const struct {
    std::vector<const char*> environment;
    uint8_t status;
  } cases[] = {
      {{nullptr}, 44},
      {{"KVR DS=67", nullptr}, 7},
      {{"KVR DS=2f", nullptr}, 254},
      {{"KVR DS=68", nullptr}, 0},
      {{"KVR DS=nothing", nullptr}, 44},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(census::run_census(platform::Environment(c.environment.data()), space.memory()), c.status)
        << (c.environment[0] ? c.environment[0] : "(empty environment)");
  }
}

}  // namespace
