// census-report run as a process: its options, its errors, and its
// agreement with the host census on many images, random ones included.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "census/driver_chain.h"
#include "tests/support/process.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::AddressSpace;
using census_image::ImageBuilder;
using census_test::Outcome;

const FarPtr A = make_far_ptr(0x1A2B, 0x0100);
const FarPtr B = make_far_ptr(0x4D3C, 0x0200);
const FarPtr NOWHERE = make_far_ptr(0x0C00, 0x0040);
const char USAGE[] = "usage: census-report [--vector HEX] [--json] [IMAGE]";

class CensusReport : public census_test::ScratchFolder {
 protected:
  Outcome report(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    return run_program(CENSUS_REPORT_EXECUTABLE, arguments, environment);
  }
  std::string typical_image() {
    ImageBuilder image;
    image.put_chain(0x66, {A, B}, {200, 100}, NOWHERE).put_chain(0x67, {make_far_ptr(0x3000, 0)}, {7}, NOWHERE);
    return write_file("typical.img", image.bytes());
  }
};

// The version as the top-level build file sets it, the one place it is
// written: "project(census VERSION x.y.z".
std::string release_version() {
  FILE* file = fopen(CENSUS_TOP_LEVEL_CMAKELISTS, "r");
  if (!file) return std::string("(cannot read ") + CENSUS_TOP_LEVEL_CMAKELISTS + ")";
  std::string text;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  fclose(file);
  const std::string marker = "project(census VERSION ";
  const size_t at = text.find(marker);
  if (at == std::string::npos) return "(no \"" + marker + "\" in " + CENSUS_TOP_LEVEL_CMAKELISTS + ")";
  const size_t from = at + marker.size();
  return text.substr(from, text.find_first_not_of("0123456789.", from) - from);
}

std::string shown(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += "[" + w + "] ";
  return out;
}

TEST_F(CensusReport, BadInputsGiveOneLineAndTheirStatus) {
  const std::string image = typical_image();
  const std::string short_image = write_file("short.img", std::vector<uint8_t>(0xFFFFF, 0));
  const std::string missing = dir_ + "/missing.img";
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int status;
    std::string names;  // what the line must name
  } cases[] = {
      {{}, {}, 2, "KVR_MEMORY_IMAGE (it is not set)"},                 // no image at all
      {{"--json"}, {"KVR_MEMORY_IMAGE="}, 2, "KVR_MEMORY_IMAGE (it is empty)"},  // named as empty
      {{short_image}, {}, 1, short_image + ": shorter than 1 MiB"},
      {{dir_}, {}, 1, dir_ + ": Is a directory"},
      {{missing}, {}, 1, missing + ": No such file or directory"},
      {{}, {"KVR_MEMORY_IMAGE=" + missing}, 1, missing},
      {{"--vector", "zz", image}, {}, 2, "\"zz\" holds no hexadecimal number"},
      {{"--vector", "", image}, {}, 2, "holds no hexadecimal number"},
      {{"--vector", "-", image}, {}, 2, "holds no hexadecimal number"},
      {{"--vector=+g", image}, {}, 2, "holds no hexadecimal number"},
      {{image, "--vector"}, {}, 2, "--vector needs a hexadecimal number"},
      {{"--frobnicate", image}, {}, 2, "unknown option --frobnicate"},
      {{"-j", image}, {}, 2, "unknown option -j"},
      {{image, image}, {}, 2, "more than one image"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = report(c.arguments, c.environment);
    const std::string where = shown(c.arguments) + shown(c.environment);
    EXPECT_EQ(outcome.status, c.status) << where;
    EXPECT_NE(outcome.err.find(c.names), std::string::npos) << where << ": " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("census-report: ", 0), 0u) << where << ": " << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << where << ": " << outcome.err;
    if (c.status == 2) {
      EXPECT_NE(outcome.err.find(USAGE), std::string::npos) << where << ": " << outcome.err;
    }
    EXPECT_EQ(outcome.out, "") << where;
  }
}

TEST_F(CensusReport, HelpAndVersionGoToStandardOutput) {
  const Outcome help = report({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind(std::string(USAGE) + "\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const Outcome version = report({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "census-report " + release_version() + "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(CensusReport, TheVectorComesFromTheOptionThenTheEnvironmentThenTheDefault) {
  const std::string image = typical_image();
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string vector;
  } cases[] = {
      {{}, {}, "\"vector\": 102"},
      {{}, {"KVR DS=67"}, "\"vector\": 103"},
      {{}, {"KVR DS=zz"}, "\"vector\": 102"},  // holds no number: the default, as for the census
      {{}, {"kvr ds=67"}, "\"vector\": 102"},
      {{"--vector", "67"}, {}, "\"vector\": 103"},
      {{"--vector", "67"}, {"KVR DS=68"}, "\"vector\": 103"},
      {{"--vector", " 0x67junk"}, {}, "\"vector\": 103"},
      {{"--vector=2000"}, {}, "\"vector\": 8192, \"entry\": \"FFFF:8000\""},
      {{"--vector", "-1"}, {}, "\"vector\": 65535, \"entry\": \"FFFF:FFFC\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--json", "--", image});
    std::vector<std::string> environment = c.environment;
    const Outcome outcome = report(arguments, environment);
    const std::string where = shown(c.arguments) + shown(c.environment);
    EXPECT_EQ(outcome.status, 0) << where << ": " << outcome.err;
    EXPECT_EQ(outcome.out.rfind("{" + c.vector, 0), 0u) << where << ": " << outcome.out;
  }
}

// An image of random chains: headers anywhere (some across a segment's
// end), ending at no driver, at a spoiled signature or looping back.
std::vector<uint8_t> random_image(std::mt19937& random, uint16_t number) {
  auto below = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  ImageBuilder image(below(2) ? 0x100000 : 0x110000, static_cast<uint8_t>(below(2) ? 0 : below(256)));
  std::vector<FarPtr> handlers;
  std::vector<uint8_t> units;
  const uint32_t length = below(40);
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t offset = below(8) == 0 ? static_cast<uint16_t>(0xFFE8 + below(24)) : static_cast<uint16_t>(below(0x10000));
    handlers.push_back(make_far_ptr(static_cast<uint16_t>(0x0060 + below(0xFFA0)), offset));
    units.push_back(static_cast<uint8_t>(below(256)));
  }
  FarPtr end = make_far_ptr(static_cast<uint16_t>(below(0x10000)), static_cast<uint16_t>(below(0x10000)));
  if (length != 0 && below(2) == 0) end = handlers[below(length)];
  image.put_chain(number, handlers, units, end);
  if (length != 0 && below(4) == 0) {
    const FarPtr spoiled = handlers[below(length)];
    image.put_byte(census::plus(spoiled, static_cast<uint16_t>(census::SIGNATURE_OFFSET + below(10))),
                   static_cast<uint8_t>(below(256)));
  }
  return image.bytes();
}

struct JsonSummary {
  bool parsed;
  unsigned total, status, handlers, unit_sum;
};

JsonSummary summary_of(const std::string& json) {
  JsonSummary summary{false, 0, 0, 0, 0};
  const size_t ending = json.rfind(", \"total\": ");
  char close = 0;
  if (ending == std::string::npos ||
      sscanf(json.c_str() + ending, ", \"total\": %u, \"status\": %u%c", &summary.total, &summary.status, &close) != 3 ||
      close != '}') {
    return summary;
  }
  summary.parsed = true;
  const std::string unit = "\"unit_count\": ";
  for (size_t at = json.find(unit); at != std::string::npos; at = json.find(unit, at + 1)) {
    ++summary.handlers;
    summary.unit_sum = (summary.unit_sum + static_cast<unsigned>(std::stoul(json.substr(at + unit.size())))) % 65536;
  }
  return summary;
}

// On every image the report's total and status are the census's: the host
// census's exit status, and the total of the core walk itself.
TEST_F(CensusReport, AgreesWithTheCensusOnManyImages) {
  std::mt19937 random(20261222);
  const uint16_t numbers[] = {0x66, 0x67, 0xFF, 0x2000, 0x4066, 0xFFFF};
  for (int round = 0; round < 150; ++round) {
    const uint16_t number = numbers[random() % (sizeof numbers / sizeof numbers[0])];
    const std::vector<uint8_t> bytes = random_image(random, number);
    const std::string image = write_file("random.img", bytes);
    char hex[8];
    snprintf(hex, sizeof hex, "%X", number);
    const std::string where = "round " + std::to_string(round) + ", vector " + hex;

    const Outcome census = run_program(CENSUS_EXECUTABLE, {}, {"KVR_MEMORY_IMAGE=" + image, std::string("KVR DS=") + hex});
    const Outcome json = report({"--json", "--vector", hex, image});
    const Outcome text = report({image}, {std::string("KVR DS=") + hex});
    ASSERT_EQ(json.status, 0) << where << ": " << json.err;
    const JsonSummary summary = summary_of(json.out);
    ASSERT_TRUE(summary.parsed) << where << ": " << json.out;

    const uint16_t walked = census::walk_driver_chain(number, AddressSpace(bytes).memory());
    EXPECT_EQ(summary.total, walked) << where;
    EXPECT_EQ(summary.status, static_cast<unsigned>(census.status)) << where;
    EXPECT_EQ(summary.unit_sum, summary.total) << where;
    EXPECT_EQ(text.out.substr(text.out.rfind("total ")),
              "total " + std::to_string(summary.total) + ", exit status " + std::to_string(census.status) + "\n")
        << where;
  }
}

}  // namespace
