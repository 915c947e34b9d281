// What reading a dump costs: the census over the ELF core of a guest with
// 1 GiB of memory (a sparse file, written here, laid out as QEMU's
// dump-guest-memory lays out a PC with a VGA card) against the census over
// the raw 1 MiB dump of the same machine, in one run.  Only the segments
// below 10FFF0h are read from the core, so the two should cost about the
// same (aim: the core at most 1.5 times the raw dump).
//
//   image_benchmark [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "census/driver_chain.h"
#include "platform/host/memory_image.h"
#include "tests/support/typical_machine.h"
#include "tools/image/image_builder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t GUEST_MEMORY = 1ull << 30;

void put(std::vector<uint8_t>& bytes, size_t at, size_t size, uint64_t value) {
  for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void write_all(int fd, const std::vector<uint8_t>& bytes, off_t at) {
  if (pwrite(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size())) {
    perror("image_benchmark: pwrite");
    exit(1);
  }
}

// ELF64 core: a file header, three program headers (a note, RAM below the
// VGA window, RAM from C0000h to 1 GiB), then the segments' data.
void write_core(const std::string& path, const std::vector<uint8_t>& low) {
  const uint64_t data = 64 + 3 * 56 + 32;  // the note's 32 bytes after the table
  const struct {
    uint32_t type;
    uint64_t offset, paddr, size;
  } segments[] = {
      {4, 64 + 3 * 56, 0, 32},
      {1, data, 0, 0xA0000},
      {1, data + 0xA0000, 0xC0000, GUEST_MEMORY - 0xC0000},
  };
  std::vector<uint8_t> head(data, 0);
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  memcpy(head.data(), ident, sizeof ident);
  put(head, 16, 2, 4);   // ET_CORE
  put(head, 18, 2, 62);  // EM_X86_64
  put(head, 20, 4, 1);
  put(head, 32, 8, 64);  // e_phoff
  put(head, 52, 2, 64);
  put(head, 54, 2, 56);
  put(head, 56, 2, 3);
  for (size_t i = 0; i < 3; ++i) {
    const size_t at = 64 + i * 56;
    put(head, at, 4, segments[i].type);
    put(head, at + 8, 8, segments[i].offset);
    put(head, at + 16, 8, segments[i].paddr);
    put(head, at + 24, 8, segments[i].paddr);
    put(head, at + 32, 8, segments[i].size);
    put(head, at + 40, 8, segments[i].size);
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(data + GUEST_MEMORY - 0x20000)) != 0) {
    perror("image_benchmark: the core");
    exit(1);
  }
  write_all(fd, head, 0);
  write_all(fd, std::vector<uint8_t>(low.begin(), low.begin() + 0xA0000), static_cast<off_t>(data));
  write_all(fd, std::vector<uint8_t>(low.begin() + 0xC0000, low.end()), static_cast<off_t>(data + 0xA0000));
  close(fd);
}

// The census as a process over `path`: its exit status.
int run_census(const std::string& path) {
  const std::string variable = "KVR_MEMORY_IMAGE=" + path;
  char* envp[] = {const_cast<char*>(variable.c_str()), nullptr};
  char* argv[] = {const_cast<char*>(CENSUS_EXECUTABLE), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, CENSUS_EXECUTABLE, nullptr, nullptr, argv, envp) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The loading and the walk in this process.
int load_and_walk(const std::string& path) {
  static platform::MemoryImage image;
  if (platform::load_memory_image(path.c_str(), image).outcome != platform::ImageLoad::LOADED) return -1;
  return census::walk_driver_chain(0x66, image.memory()) & 0xFF;
}

struct Timing {
  double process_ms, in_process_ms;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both images measured in turn, run after run, so that a busy machine
// slows both alike.
void measure(const std::string& raw, const std::string& core, int runs, Timing& raw_time, Timing& core_time) {
  std::vector<double> times[4];
  for (int run = 0; run < runs; ++run) {
    int k = 0;
    for (const std::string* path : {&raw, &core}) {
      auto start = Clock::now();
      const int process_status = run_census(*path);
      times[k++].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      start = Clock::now();
      const int walk_status = load_and_walk(*path);
      times[k++].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (process_status != 44 || walk_status != 44) {
        fprintf(stderr, "image_benchmark: census over %s gave %d and %d, not 44\n", path->c_str(), process_status,
                walk_status);
        exit(1);
      }
    }
  }
  raw_time = Timing{median(times[0]), median(times[1])};
  core_time = Timing{median(times[2]), median(times[3])};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 100;
  char dir[] = "/tmp/census_image_benchmark.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    perror("image_benchmark: mkdtemp");
    return 1;
  }
  census_image::ImageBuilder machine(0x100000);
  census_test::put_typical_chain(machine);
  const std::string raw = std::string(dir) + "/raw.bin", core = std::string(dir) + "/core.elf";
  const int fd = open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  write_all(fd, machine.bytes(), 0);
  close(fd);
  write_core(core, machine.bytes());
  sync();  // no writing back of the new files while they are measured

  Timing raw_time{}, core_time{};
  measure(raw, core, runs, raw_time, core_time);
  printf("census over a 1 MiB raw dump:                      %7.3f ms a process, %7.3f ms loading and walking\n",
         raw_time.process_ms, raw_time.in_process_ms);
  printf("census over the ELF core of a 1 GiB guest (sparse): %7.3f ms a process, %7.3f ms loading and walking\n",
         core_time.process_ms, core_time.in_process_ms);
  printf("the core against the raw dump: %.2f x a process, %.2f x loading and walking (aim: at most 1.5 x)\n",
         core_time.process_ms / raw_time.process_ms, core_time.in_process_ms / raw_time.in_process_ms);
  printf("(medians of %d runs each)\n", runs);
  unlink(raw.c_str());
  unlink(core.c_str());
  rmdir(dir);
  return 0;
}
