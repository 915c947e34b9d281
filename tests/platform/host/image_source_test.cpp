// Where a memory image comes from, for both host programs that read one
// (the census and census-report share the reading): files, FIFOs, pipes,
// standard input; and what they say when KVR_MEMORY_IMAGE names nothing.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/typical_machine.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using census_test::Outcome;

struct Program {
  const char* name;
  const char* path;
  int unreadable;  // the status for an image that cannot be read
  int not_named;   // the status when KVR_MEMORY_IMAGE names nothing
  bool printed(const Outcome& outcome) const {
    // the census's status is the total's low byte; the report prints it
    return path == std::string(CENSUS_EXECUTABLE) ? outcome.status == 44
                                                  : outcome.status == 0 &&
                                                        outcome.out.find("total 300, exit status 44") !=
                                                            std::string::npos;
  }
};

const Program PROGRAMS[] = {
    {"census", CENSUS_EXECUTABLE, 121, 120},
    {"census-report", CENSUS_REPORT_EXECUTABLE, 1, 2},
};

class ImageSource : public census_test::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    census_image::ImageBuilder image;
    census_test::put_typical_chain(image);
    bytes_ = image.bytes();
    image_ = write_file("typical.img", bytes_);
  }

  std::string fifo(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
  }

  std::vector<uint8_t> bytes_;
  std::string image_;
};

// Opens the FIFO for writing once a reader has it open (for at most 20 s),
// after `delay`, and writes the whole image into it.
void write_into_fifo(const std::string& fifo, const std::vector<uint8_t>& bytes, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 2000; ++tries) {
    fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return;
  fcntl(fd, F_SETFL, 0);  // blocking writes from here on
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  close(fd);
}

TEST_F(ImageSource, AFifoThatNoProcessWritesEndsAsUnreadable) {
  for (const Program& program : PROGRAMS) {
    const std::string path = fifo(std::string(program.name) + ".fifo");
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = run_program(program.path, {}, {"KVR_MEMORY_IMAGE=" + path});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(outcome.status, program.unreadable) << program.name;
    EXPECT_NE(outcome.err.find(path), std::string::npos) << program.name << ": " << outcome.err;
    EXPECT_NE(outcome.err.find("nothing delivered for 5 seconds"), std::string::npos) << program.name << ": " << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << program.name << ": " << outcome.err;
    EXPECT_LT(seconds.count(), 30) << program.name;
  }
}

TEST_F(ImageSource, AFifoWithAWriterDeliversTheImage) {
  const std::chrono::milliseconds delays[] = {std::chrono::milliseconds(0), std::chrono::milliseconds(700)};
  for (const Program& program : PROGRAMS) {
    for (const auto delay : delays) {
      const std::string path = fifo(std::string(program.name) + std::to_string(delay.count()) + ".fifo");
      std::thread writer(write_into_fifo, path, bytes_, delay);
      const Outcome outcome = run_program(program.path, {}, {"KVR_MEMORY_IMAGE=" + path});
      writer.join();
      EXPECT_TRUE(program.printed(outcome))
          << program.name << ", writer after " << delay.count() << " ms: status " << outcome.status << ", "
          << outcome.err;
    }
  }
}

TEST_F(ImageSource, StandardInputPipesAndProcessSubstitutionDeliverTheImage) {
  for (const Program& program : PROGRAMS) {
    const std::string quoted_program = std::string("'") + program.path + "'";
    const struct {
      const char* how;
      Outcome outcome;
    } cases[] = {
        {"/dev/stdin from the file", run_program(program.path, {}, {"KVR_MEMORY_IMAGE=/dev/stdin"}, image_)},
        {"/dev/stdin from a pipe",
         run_program("/bin/bash", {"-c", "cat '" + image_ + "' | KVR_MEMORY_IMAGE=/dev/stdin " + quoted_program},
                     {})},
        {"process substitution",
         run_program("/bin/bash", {"-c", "KVR_MEMORY_IMAGE=<(cat '" + image_ + "') " + quoted_program}, {})},
    };
    for (const auto& c : cases) {
      EXPECT_TRUE(program.printed(c.outcome))
          << program.name << ", " << c.how << ": status " << c.outcome.status << ", " << c.outcome.err;
    }
  }
}

// Each program reads standard input when named "-" (the census: by
// KVR_MEMORY_IMAGE=-), from the descriptor it was given: a socket, which
// cannot be opened again by a name, as well.
TEST_F(ImageSource, ADashReadsTheStandardInputAsGiven) {
  for (const Program& program : PROGRAMS) {
    const bool census = program.path == std::string(CENSUS_EXECUTABLE);
    const std::vector<std::string> arguments = census ? std::vector<std::string>{} : std::vector<std::string>{"-"};
    const std::vector<std::string> environment = {census ? "KVR_MEMORY_IMAGE=-" : "PATH=/bin"};
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);  // the child gets only its copy on 0
    std::thread writer([this, ends] {
      size_t done = 0;
      while (done < bytes_.size()) {
        const ssize_t wrote = write(ends[1], bytes_.data() + done, bytes_.size() - done);
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
      }
      close(ends[1]);
    });
    const Outcome from_socket = run_program(program.path, arguments, environment, "", ends[0]);
    writer.join();
    close(ends[0]);
    EXPECT_TRUE(program.printed(from_socket)) << program.name << ", a socket: status " << from_socket.status << ", "
                                              << from_socket.err;
    const Outcome from_file = run_program(program.path, arguments, environment, image_);
    EXPECT_TRUE(program.printed(from_file)) << program.name << ", a file: status " << from_file.status << ", "
                                            << from_file.err;
  }
}

// A writer that has sent a whole image and keeps its end open: after the
// wait, what came is the image.  One that sends more than the address space
// is read no further (a stream of zeros that never ends is an empty
// machine).
TEST_F(ImageSource, AStreamIsReadAsFarAsTheImageGoes) {
  for (const Program& program : PROGRAMS) {
    const bool census = program.path == std::string(CENSUS_EXECUTABLE);
    const std::string reader =
        census ? "KVR_MEMORY_IMAGE=- '" + std::string(program.path) + "'" : "'" + std::string(program.path) + "' -";
    const Outcome paused = run_program("/bin/bash", {"-c", "(cat '" + image_ + "'; sleep 7) | " + reader}, {});
    EXPECT_TRUE(program.printed(paused)) << program.name << ", paused: status " << paused.status << ", " << paused.err;
    const Outcome endless = run_program("/bin/bash", {"-c", "timeout 60 cat /dev/zero | " + reader}, {});
    EXPECT_EQ(endless.status, 0) << program.name << ", endless: " << endless.err;
    EXPECT_EQ(endless.err, "") << program.name;
  }
}

// A raw stream that pauses before it has delivered a whole dump (1 MiB, or
// 10FFF0h bytes once past 1 MiB) is refused, saying so and how far it came;
// one that pauses after 1 MiB is a whole 8086's memory.
TEST_F(ImageSource, AStreamThatPausesBeforeAWholeDumpIsRefusedSayingSo) {
  std::vector<uint8_t> longer = bytes_;
  longer.resize(0x110000, 0);
  const std::string source = write_file("longer.img", longer);
  const struct {
    size_t delivered;
    const char* says;  // nullptr: reported
  } cases[] = {
      {0x80000, "the stream paused for 5 seconds after 524288 bytes, before a whole dump"},
      {0x10C005, "the stream paused for 5 seconds after 1097733 bytes, before a whole dump"},
      {0x100000, nullptr},
  };
  struct Run {
    const Program* program;
    size_t delivered;
    const char* says;
    Outcome outcome;
  };
  std::vector<Run> runs;
  for (const Program& program : PROGRAMS) {
    for (const auto& c : cases) runs.push_back(Run{&program, c.delivered, c.says, {}});
  }
  // each run waits out the pause: all at once, each into files of its own
  std::string script;
  for (size_t i = 0; i < runs.size(); ++i) {
    const bool census = runs[i].program->path == std::string(CENSUS_EXECUTABLE);
    const std::string reader = census ? "KVR_MEMORY_IMAGE=- '" + std::string(runs[i].program->path) + "'"
                                      : "'" + std::string(runs[i].program->path) + "' -";
    const std::string files = "'" + dir_ + "/run" + std::to_string(i);
    script += "( (head -c " + std::to_string(runs[i].delivered) + " '" + source + "'; sleep 7) | " + reader + " >" +
              files + ".out' 2>" + files + ".err'; echo $? >" + files + ".status' ) & ";
  }
  ASSERT_EQ(run_program("/bin/bash", {"-c", script + "wait"}, {}).status, 0);
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string files = dir_ + "/run" + std::to_string(i);
    runs[i].outcome = Outcome{std::stoi(census_test::slurp(files + ".status")), census_test::slurp(files + ".out"),
                              census_test::slurp(files + ".err")};
  }
  for (const Run& run : runs) {
    const std::string where = std::string(run.program->name) + ", " + std::to_string(run.delivered) + " bytes";
    if (run.says == nullptr) {
      EXPECT_TRUE(run.program->printed(run.outcome)) << where << ": " << run.outcome.err;
      continue;
    }
    EXPECT_EQ(run.outcome.status, run.program->unreadable) << where;
    EXPECT_NE(run.outcome.err.find(run.says), std::string::npos) << where << ": " << run.outcome.err;
    EXPECT_EQ(run.outcome.err.find('\n'), run.outcome.err.size() - 1) << where << ": " << run.outcome.err;
  }
}

// /dev/stdin and /dev/fd/0 are `-` by other names: standard input holds one
// image, and a second name of it is refused rather than read where the first
// left it.
TEST_F(ImageSource, EveryNameOfStandardInputCountsAsTheDash) {
  const std::string names[] = {"/dev/stdin /dev/stdin", "- /dev/stdin", "/dev/fd/0 -"};
  for (const std::string& pair : names) {
    const Outcome outcome = run_program(
        "/bin/bash", {"-c", "cat '" + image_ + "' | '" + std::string(CENSUS_REPORT_EXECUTABLE) + "' " + pair}, {});
    EXPECT_EQ(outcome.status, 1) << pair << ": " << outcome.err;
    EXPECT_NE(outcome.out.find("total 300, exit status 44"), std::string::npos) << pair << ": " << outcome.out;
    EXPECT_EQ(outcome.out.find("total 300", outcome.out.find("total 300") + 1), std::string::npos) << pair;
    EXPECT_NE(outcome.err.find("standard input was read already"), std::string::npos) << pair << ": " << outcome.err;
  }
}

// Set but empty is not "not set": each message says which.
TEST_F(ImageSource, AnEmptyOrMissingVariableIsNamedForWhatItIs) {
  const struct {
    std::vector<std::string> environment;
    const char* says;
    const char* never_says;
  } cases[] = {
      {{"KVR_MEMORY_IMAGE="}, "empty", "not set"},
      {{}, "not set", "empty"},
  };
  for (const Program& program : PROGRAMS) {
    for (const auto& c : cases) {
      const Outcome outcome = run_program(program.path, {}, c.environment);
      const std::string where = std::string(program.name) + (c.environment.empty() ? " (unset)" : " (empty)");
      EXPECT_EQ(outcome.status, program.not_named) << where;
      EXPECT_NE(outcome.err.find("KVR_MEMORY_IMAGE"), std::string::npos) << where << ": " << outcome.err;
      EXPECT_NE(outcome.err.find(c.says), std::string::npos) << where << ": " << outcome.err;
      EXPECT_EQ(outcome.err.find(c.never_says), std::string::npos) << where << ": " << outcome.err;
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << where << ": " << outcome.err;
    }
  }
}

}  // namespace
