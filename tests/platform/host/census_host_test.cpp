// The host census executable, run as a process with its own environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using census_image::ImageBuilder;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class CensusHost : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/census_host_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  std::string write_image(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  Outcome run(const std::vector<std::string>& environment, const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> argv_text = {CENSUS_EXECUTABLE};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = environment;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = dir_ + "/stdout", err = dir_ + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int wstatus = 0;
    EXPECT_EQ(waitpid(pid, &wstatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(wstatus));
    return Outcome{WEXITSTATUS(wstatus), slurp(out), slurp(err)};
  }

  std::string dir_;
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
