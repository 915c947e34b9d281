// What census-report costs beside reading its dumps: `census-report --json`
// over 1,000 raw 1 MiB dumps that hold no DOS (the search for the List of
// Lists finds nothing to weigh) and over 1,000 DOS dumps, each against `cat`
// of the same files, in one run (aim: at most 1.5 times cat for the dumps
// without DOS); then the report over one image whose arena has 32,639 blocks
// (0100h to the top in blocks of 2 and 0 paragraphs) with a handler in every
// other one (aim: under 50 ms).  The dumps are ten distinct ones per kind,
// each linked a hundred times, read from the page cache.
//
//   report_benchmark [RUNS]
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

#include "platform/host/memory_image.h"
#include "tests/support/chain_report.h"
#include "tests/support/list_of_lists.h"
#include "tools/image/image_builder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using census::make_far_ptr;

constexpr int DISTINCT = 10;
constexpr int LINKS = 100;
constexpr uint32_t LIST_OF_LISTS = 0x0826;

void fail(const char* what) {
  perror(what);
  exit(1);
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail(path.c_str());
  close(fd);
}

// A megabyte of pseudo-random bytes with a chain of three drivers on 66h.
census_image::ImageBuilder random_machine(uint32_t seed) {
  census_image::ImageBuilder image(0x100000);
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t at = 0x400; at < 0x100000; at += 4) {
    state = state * 1664525u + 1013904223u;
    image.put_word(make_far_ptr(static_cast<uint16_t>(at >> 4), static_cast<uint16_t>(at & 15)),
                   static_cast<uint16_t>(state >> 16));
  }
  image.put_chain(0x66, {make_far_ptr(0x1A2B, 0x0100), make_far_ptr(0x4D3C, 0x0200), make_far_ptr(0x5000, 0)},
                  {200, 100, 4}, make_far_ptr(0x0C00, 0x0040));
  return image;
}

void put_word(census_image::ImageBuilder& image, uint32_t linear, uint16_t value) {
  image.put_word(make_far_ptr(static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)), value);
}

void put_block(census_image::ImageBuilder& image, uint16_t paragraph, char type, uint16_t owner, uint16_t size,
               const std::string& name) {
  image.put_byte(make_far_ptr(paragraph, 0), static_cast<uint8_t>(type));
  image.put_word(make_far_ptr(paragraph, 1), owner);
  image.put_word(make_far_ptr(paragraph, 3), size);
  image.put_bytes(make_far_ptr(paragraph, 8), (name + std::string(8, '\0')).substr(0, 8));
}

// DOS's List of Lists at 0826h: the first block `first`, the NUL device
// ending the device chain, no upper memory.
void put_list_of_lists(census_image::ImageBuilder& image, uint16_t first) {
  census_test::put_list_of_lists(
      LIST_OF_LISTS, first, 0xFFFF, [&](uint32_t linear, uint16_t value) { put_word(image, linear, value); },
      [&](uint32_t linear, const char* text) { image.put_bytes(make_far_ptr(0, static_cast<uint16_t>(linear)), text); });
  put_word(image, LIST_OF_LISTS + census_test::NUL_HEADER, 0xFFFF);
  put_word(image, LIST_OF_LISTS + census_test::NUL_HEADER + 2, 0xFFFF);
}

// The random machine with DOS's arena over it: DOS, the three drivers'
// programs, free memory to 9FFFh.
census_image::ImageBuilder dos_machine(uint32_t seed) {
  census_image::ImageBuilder image = random_machine(seed);
  put_list_of_lists(image, 0x0100);
  put_block(image, 0x0100, 'M', 8, 0x0FFF, "SD");
  put_block(image, 0x1100, 'M', 0x1101, 0x3000, "ALPHA");
  put_block(image, 0x4101, 'M', 0x4102, 0x0FFF, "BETA");
  put_block(image, 0x5101, 'Z', 0, 0x9FFF - 0x5102, "");
  image.put_byte(make_far_ptr(0x0101, 0), 0);
  return image;
}

// 32,639 blocks from 0100h: a program's block of 2 paragraphs, named in
// its own block, holding a handler, then a free block of none, in turn.
census_image::ImageBuilder many_blocks(size_t& handler_count) {
  census_image::ImageBuilder image(0x100000);
  put_list_of_lists(image, 0x0100);
  std::vector<census::FarPtr> handlers;
  uint32_t paragraph = 0x0100;
  for (uint32_t i = 0; i < 32639; ++i) {
    const bool program = i % 2 == 0;
    const uint16_t size = program ? 2 : 0;
    const char type = i + 1 == 32639 ? 'Z' : 'M';
    const uint16_t at = static_cast<uint16_t>(paragraph);
    if (program) {
      char name[9];
      snprintf(name, sizeof name, "P%05u", i / 2);
      put_block(image, at, type, static_cast<uint16_t>(at + 1), size, name);
      handlers.push_back(make_far_ptr(static_cast<uint16_t>(at + 1), 0));
    } else {
      put_block(image, at, type, 0, size, "");
    }
    paragraph += 1 + size;
  }
  image.put_chain(0x66, handlers, std::vector<uint8_t>(handlers.size(), 1), make_far_ptr(0x0C00, 0x0040));
  handler_count = handlers.size();
  return image;
}

// A process over `paths` with standard output to /dev/null; its time in ms.
double run(const std::vector<std::string>& argv_strings) {
  std::vector<char*> argv;
  for (const std::string& s : argv_strings) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) fail(argv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "report_benchmark: %s exits with %d\n", argv[0], status);
    exit(1);
  }
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The paths of DISTINCT images written under `dir`, each linked LINKS times.
std::vector<std::string> write_dumps(const std::string& dir, const char* kind,
                                     census_image::ImageBuilder (*make)(uint32_t)) {
  std::vector<std::string> paths;
  for (int i = 0; i < DISTINCT; ++i) {
    const std::string first = dir + "/" + kind + std::to_string(i) + "_0.bin";
    write_file(first, make(static_cast<uint32_t>(i)).bytes());
    paths.push_back(first);
    for (int k = 1; k < LINKS; ++k) {
      const std::string link_path = dir + "/" + kind + std::to_string(i) + "_" + std::to_string(k) + ".bin";
      if (link(first.c_str(), link_path.c_str()) != 0) fail("link");
      paths.push_back(link_path);
    }
  }
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 9;
  char dir[] = "/tmp/census_report_benchmark.XXXXXX";
  if (mkdtemp(dir) == nullptr) fail("mkdtemp");
  const std::vector<std::string> without_dos = write_dumps(dir, "plain", random_machine);
  const std::vector<std::string> with_dos = write_dumps(dir, "dos", dos_machine);

  const auto command = [](const char* program, std::vector<std::string> first, const std::vector<std::string>& paths) {
    first.insert(first.begin(), program);
    first.insert(first.end(), paths.begin(), paths.end());
    return first;
  };
  std::vector<double> times[4];
  for (int r = 0; r < runs + 1; ++r) {  // the first round warms the page cache
    const double t[4] = {run(command("/bin/cat", {}, without_dos)),
                         run(command(CENSUS_REPORT_EXECUTABLE, {"--json"}, without_dos)),
                         run(command("/bin/cat", {}, with_dos)),
                         run(command(CENSUS_REPORT_EXECUTABLE, {"--json"}, with_dos))};
    if (r > 0) {
      for (int k = 0; k < 4; ++k) times[k].push_back(t[k]);
    }
  }
  const double cat_plain = median(times[0]), report_plain = median(times[1]);
  const double cat_dos = median(times[2]), report_dos = median(times[3]);
  printf("1,000 dumps without DOS: census-report --json %7.1f ms, cat %7.1f ms: %.2f x cat (aim: at most 1.5 x)\n",
         report_plain, cat_plain, report_plain / cat_plain);
  printf("1,000 DOS dumps:         census-report --json %7.1f ms, cat %7.1f ms: %.2f x cat\n", report_dos, cat_dos,
         report_dos / cat_dos);

  size_t handler_count = 0;
  const census_image::ImageBuilder image = many_blocks(handler_count);
  const std::string many = std::string(dir) + "/many_blocks.bin";
  write_file(many, image.bytes());
  const census_image::AddressSpace space(image.bytes());
  FILE* null_out = fopen("/dev/null", "w");
  if (null_out == nullptr) fail("/dev/null");
  std::vector<double> report_times, process_times;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    census_report::write_chain_report(null_out, census_report::ReportFormat::TEXT, 0x66, space.memory());
    fflush(null_out);
    report_times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    process_times.push_back(run({CENSUS_REPORT_EXECUTABLE, many}));
  }
  fclose(null_out);
  printf("an arena of 32,639 blocks, %zu handlers: the report %.1f ms, census-report as a process %.1f ms "
         "(aim: under 50 ms)\n",
         handler_count, median(report_times), median(process_times));
  printf("(medians of %d runs each)\n", runs);

  for (const std::vector<std::string>* paths : {&without_dos, &with_dos}) {
    for (const std::string& path : *paths) unlink(path.c_str());
  }
  unlink(many.c_str());
  rmdir(dir);
  return 0;
}
