// The host census executable, run as a process with its own environment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using census_image::ImageBuilder;

using census_test::Outcome;

class CensusHost : public census_test::ScratchFolder {
 protected:
  std::string write_image(const std::string& name, const std::vector<uint8_t>& bytes) {
    return write_file(name, bytes);
  }
  Outcome run(const std::vector<std::string>& environment, const std::vector<std::string>& arguments = {}) {
    return run_program(CENSUS_EXECUTABLE, arguments, environment);
  }
};

ImageBuilder typical_image() {
  ImageBuilder image;
  image.put_chain(0x66, {make_far_ptr(0x1A2B, 0x0100), make_far_ptr(0x4D3C, 0x0200)}, {200, 100},
                  make_far_ptr(0x0C00, 0x0040));
  image.put_chain(0x67, {make_far_ptr(0x3000, 0x0000)}, {7}, make_far_ptr(0x0C00, 0x0040));
  return image;
}

TEST_F(CensusHost, ExitStatusIsTheCensusAndNothingIsPrinted) {
  const std::string image = "KVR_MEMORY_IMAGE=" + write_image("typical.img", typical_image().bytes());
  const struct {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{image}, {}, 44},
      {{"PATH=/bin", image, "HOME=/"}, {}, 44},
      {{image}, {"KVR DS=67", "/?", "--help", ""}, 44},  // the command line is ignored
      {{image, "KVR DS=67"}, {}, 7},
      {{"KVR DS=67", "KVR DS=66", image}, {}, 7},  // the first entry wins
      {{"KVR DS", "KVR DS=67", image}, {}, 7},     // an entry without "="
      {{"kvr ds=67", image}, {}, 44},
      {{"KVR DS=0x67junk", image}, {}, 7},
      {{"KVR DS=68", image}, {}, 0},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.environment, c.arguments);
    std::string where;
    for (const std::string& e : c.environment) where += "[" + e + "] ";
    EXPECT_EQ(outcome.status, c.status) << where;
    EXPECT_EQ(outcome.out, "") << where;
    EXPECT_EQ(outcome.err, "") << where;
  }
}

TEST_F(CensusHost, LongerImagesAnswerHighMemoryThemselves) {
  ImageBuilder image(0x110000);
  image.put_chain(0x2000, {make_far_ptr(0x3000, 0x0000)}, {9}, make_far_ptr(0x0C00, 0x0040));
  const std::string path = write_image("long.img", image.bytes());
  EXPECT_EQ(run({"KVR_MEMORY_IMAGE=" + path, "KVR DS=2000"}).status, 9);

  ImageBuilder wrapped(0x100000);
  wrapped.put_chain(0x2000, {make_far_ptr(0x3000, 0x0000)}, {9}, make_far_ptr(0x0C00, 0x0040));
  std::vector<uint8_t> bytes = wrapped.bytes();
  bytes.resize(0x110000, 0);  // the entry at 0x7FF0 only; 0x107FF0 holds zeros
  EXPECT_EQ(run({"KVR_MEMORY_IMAGE=" + write_image("padded.img", bytes), "KVR DS=2000"}).status, 0);
}

// A host failure is never a silent status: one line on standard error that
// names the problem and the file.
TEST_F(CensusHost, HostFailuresAreReported) {
  const std::string short_image = write_image("short.img", std::vector<uint8_t>(0xFFFFF, 0));
  const std::string unreadable = dir_ + "/unreadable.img";
  write_image("unreadable.img", std::vector<uint8_t>(0x100000, 0));
  ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
  const struct {
    std::vector<std::string> environment;
    int status;
    std::string names;
  } cases[] = {
      {{}, 120, "KVR_MEMORY_IMAGE"},
      {{"KVR_MEMORY_IMAGE="}, 120, "KVR_MEMORY_IMAGE"},
      {{"KVR_MEMORY_IMAGE=" + dir_ + "/missing.img"}, 121, dir_ + "/missing.img"},
      {{"KVR_MEMORY_IMAGE=" + dir_}, 121, dir_},
      {{"KVR_MEMORY_IMAGE=" + short_image}, 122, short_image},
      {{"KVR_MEMORY_IMAGE=" + unreadable}, 121, unreadable},
  };
  for (const auto& c : cases) {
    // root reads a file whatever its mode, so that case says nothing then
    if (c.environment.size() == 1 && c.environment[0].find(unreadable) != std::string::npos &&
        geteuid() == 0) {
      continue;
    }
    const Outcome outcome = run(c.environment);
    const std::string where = c.environment.empty() ? "(no environment)" : c.environment[0];
    EXPECT_EQ(outcome.status, c.status) << where;
    EXPECT_NE(outcome.err.find(c.names), std::string::npos) << where << ": " << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << where << ": " << outcome.err;
    EXPECT_EQ(outcome.out, "") << where;
  }
}

}  // namespace
