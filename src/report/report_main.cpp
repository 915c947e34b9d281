// census-report: the census's walk over memory images, handler by handler.
//
//   census-report [-h|--help] [--version] [--vector HEX] [--json|--html] [IMAGE...]
//   census-report [--vector HEX] [--json|--html] --compare BEFORE AFTER
//
// Each IMAGE is reported in turn, read by the host census's own rules
// (`-` is standard input); without one, the file named by KVR_MEMORY_IMAGE.
// One view prints every report: text, JSON (--json, an object per line) or
// one HTML page for them all (--html, ended after the last image).
// --compare takes exactly two images of one machine and writes what changed
// between their walks (compare_output.h), in the same three forms; standard
// input may be one of them, not both.
// The vector is --vector's text read as the census reads "KVR DS" (a text
// that holds no number is a usage error), else "KVR DS" from the
// environment, else 66h.  Exit status: 0 when every report is printed, 2 for
// a usage error (no image named among them), 1 when an image cannot be read
// (the others are still reported) or the output cannot be written; each
// error is one line on standard error, texts from the command line echoed
// with their control bytes escaped.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "census/service_vector.h"
#include "census/text.h"
#include "platform/host/memory_image.h"
#include "platform/host/platform.h"
#include "report/chain_compare.h"
#include "report/compare_output.h"
#include "report/html_view.h"
#include "report/physical_dump.h"
#include "report/json_view.h"
#include "report/quoting.h"
#include "report/report_walk.h"
#include "report/text_view.h"
#include "report/walk_facts.h"

#ifndef CENSUS_VERSION
#error "CENSUS_VERSION comes from the build"
#endif

namespace {

using census_report::write_echoed;

constexpr char USAGE[] = "usage: census-report [--vector HEX] [--json|--html] [IMAGE... | --compare BEFORE AFTER]";
constexpr int PRINTED = 0;
constexpr int NOT_READ_OR_NOT_WRITTEN = 1;
constexpr int USAGE_ERROR = 2;

struct Options {
  const char* vector_text = nullptr;
  bool json = false;
  bool html = false;
  bool compare = false;
  std::vector<const char*> images;
};

// "census-report: PROBLEM[ECHOED] (usage)", the echoed text made one line.
int usage_error(const char* problem, const char* echoed = "", const char* after = "") {
  fprintf(stderr, "census-report: %s", problem);
  write_echoed(stderr, echoed);
  fprintf(stderr, "%s (%s)\n", after, USAGE);
  return USAGE_ERROR;
}

// Standard output written and flushed, or one line saying what could not be
// written.
int finish_output(const char* what) {
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "census-report: cannot write %s: %s\n", what, strerror(errno));
    return NOT_READ_OR_NOT_WRITTEN;
  }
  return PRINTED;
}

// The JSON writer refused a call (json_writer.h): what stands written is the
// start of the JSON, not all of it, and no reader may take it for a whole.
int json_incomplete(const char* refusal) {
  fflush(stdout);
  fprintf(stderr, "census-report: the JSON written is incomplete: its writer refused %s\n", refusal);
  return NOT_READ_OR_NOT_WRITTEN;
}

int print_help() {
  printf("%s\n\n"
         "Lists the handlers the census counts on the service vector of each\n"
         "memory image, in chain order, the program that owns each, and where\n"
         "and why the walk ended.\n\n"
         "  --vector HEX  the service vector, read as the census reads \"KVR DS\"\n"
         "                (default: \"KVR DS\" from the environment, else 66)\n"
         "  --json        one JSON object per image, one per line\n"
         "  --html        one HTML page for all the images, with the chain drawn\n"
         "  IMAGE...      the memory images, - for standard input\n"
         "                (default: $%s)\n"
         "  --compare BEFORE AFTER\n"
         "                what changed between two images of one machine:\n"
         "                the handlers paired, kept, added or gone, and the\n"
         "                verdict, as text, --json or --html (one of them\n"
         "                may be -)\n"
         "  -h, --help, --version\n\n"
         "Exit status:\n"
         "  0  every report is printed (also for --help and --version)\n"
         "  1  an image cannot be read (the others are still reported;\n"
         "     with --compare, nothing is compared),\n"
         "     or the output cannot be written\n"
         "  2  a usage error\n",
         USAGE, platform::MEMORY_IMAGE_VARIABLE);
  return finish_output("the help");
}

// Returns -1 when the options are usable, else the exit status.
int parse_options(int argc, char** argv, Options& options) {
  bool operands_only = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!operands_only && argument[0] == '-' && argument[1] != '\0') {
      if (strcmp(argument, "--") == 0) {
        operands_only = true;
      } else if (strcmp(argument, "--json") == 0) {
        options.json = true;
      } else if (strcmp(argument, "--compare") == 0) {
        options.compare = true;
      } else if (strcmp(argument, "--html") == 0) {
        options.html = true;
      } else if (strcmp(argument, "--vector") == 0) {
        if (i + 1 == argc) return usage_error("--vector needs a hexadecimal number");
        options.vector_text = argv[++i];
      } else if (strncmp(argument, "--vector=", 9) == 0) {
        options.vector_text = argument + 9;
      } else if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0) {
        return print_help();
      } else if (strcmp(argument, "--version") == 0) {
        printf("census-report %s\n", CENSUS_VERSION);
        return finish_output("the version");
      } else {
        return usage_error("unknown option ", argument);
      }
    } else {
      options.images.push_back(argument);
    }
  }
  if (options.json && options.html) return usage_error("--json and --html exclude each other");
  return -1;
}

// The vector from --vector, else by the census's own rule.
bool choose_vector(const Options& options, uint16_t& number) {
  if (options.vector_text == nullptr) {
    number = census::select_service_vector(platform::process_environment());
    return true;
  }
  const census::ParsedVector parsed = census::parse_vector_value(census::CStringText(options.vector_text));
  number = parsed.number;
  return parsed.has_number;
}

bool standard_input_is_a_file() {
  struct stat status;
  return fstat(0, &status) == 0 && S_ISREG(status.st_mode);
}

// Loads the image at `path`, or says on standard error why it cannot.
// On failure `problem` (when given) holds why.
bool load_image(const char* path, platform::MemoryImage& image, bool& standard_input_read, const char*& format,
                std::string* problem = nullptr) {
  // A pipe on standard input delivers its image once; a second `-` (or
  // /dev/stdin, or any name of the same pipe) would read what the first left
  // behind.  A regular file there is read by position, as often as named.
  const bool standard_input = platform::names_standard_input(path) && !standard_input_is_a_file();
  const platform::ImageLoad load =
      standard_input && standard_input_read
          ? platform::ImageLoad{platform::ImageLoad::UNREADABLE, "standard input was read already", ""}
          : platform::load_memory_image(path, image);
  standard_input_read = standard_input_read || standard_input;
  if (load.outcome != platform::ImageLoad::LOADED) {
    fflush(stdout);  // the reports before it come first
    fputs("census-report: memory image ", stderr);
    write_echoed(stderr, path);
    fprintf(stderr, ": %s\n", load.problem);
    if (problem != nullptr) *problem = load.problem;
    return false;
  }
  format = load.format;
  return true;
}

// An image whose count would rest on memory the dump does not show, refused
// by name as the census refuses it.
void refuse(const char* path, const census_report::UpperMemoryRecord& upper) {
  fflush(stdout);  // the reports before it come first
  fputs("census-report: memory image ", stderr);
  write_echoed(stderr, path);
  fputs(": ", stderr);
  census_report::write_upper_memory_refusal(stderr, upper);
}

// The two walks are recorded one after the other in the one image.
int compare_images(const Options& options, uint16_t number, census_report::ComparisonFormat format,
                   platform::MemoryImage& image) {
  if (options.images.size() != 2) {
    const std::string given = std::to_string(options.images.size());
    return usage_error("--compare takes two images, BEFORE and AFTER, not ", given.c_str());
  }
  if (platform::names_standard_input(options.images[0]) && platform::names_standard_input(options.images[1]) &&
      !standard_input_is_a_file()) {
    return usage_error("--compare: standard input holds one image; it cannot be both BEFORE and AFTER");
  }
  // Where each handler counted before stands is read from the dump after
  // while it is loaded.
  std::vector<census_report::WalkFacts> walks;
  std::vector<census_report::Standing> standings;
  std::vector<std::string> formats;
  formats.reserve(2);
  bool standard_input_read = false;
  for (const char* path : options.images) {
    const char* loaded_format = nullptr;
    if (!load_image(path, image, standard_input_read, loaded_format)) continue;
    formats.push_back(loaded_format);
    const census_report::ImageLabel label{path, loaded_format, image.cpu(), image.wraps_at_1mib()};
    walks.push_back(census_report::record_walk(number, image.memory(), label));
    if (walks.back().upper.refused()) {
      refuse(path, walks.back().upper);
      walks.pop_back();
      continue;
    }
    if (walks.size() == 2) {
      const bool wraps = image.wraps_at_1mib() || walks[1].image.beyond_1mib == census_report::ImageRecord::WRAPPED;
      standings = census_report::standings_in(image.memory(), walks[0], wraps);
    }
  }
  if (walks.size() != 2) return NOT_READ_OR_NOT_WRITTEN;
  walks[0].image.label.format = formats[0].c_str();
  walks[1].image.label.format = formats[1].c_str();
  const census_report::Comparison comparison = census_report::compare_walks(walks[0], walks[1], standings);
  const char* refusal = census_report::write_comparison(stdout, format, walks[0], walks[1], comparison);
  if (refusal != nullptr) return json_incomplete(refusal);
  return finish_output("the comparison");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = parse_options(argc, argv, options);
  if (parsed >= 0) return parsed;

  uint16_t number = 0;
  if (!choose_vector(options, number)) {
    return usage_error("--vector \"", options.vector_text, "\" holds no hexadecimal number");
  }
  static platform::MemoryImage image;
  if (options.compare) {
    const census_report::ComparisonFormat format = options.json   ? census_report::ComparisonFormat::JSON
                                                   : options.html ? census_report::ComparisonFormat::HTML
                                                                  : census_report::ComparisonFormat::TEXT;
    return compare_images(options, number, format, image);
  }
  if (options.images.empty()) {
    const platform::NamedImage named = platform::named_memory_image();
    if (named.path == nullptr) {
      fprintf(stderr, "census-report: no memory image: name one, or set %s (it is %s) (%s)\n",
              platform::MEMORY_IMAGE_VARIABLE, named.absence, USAGE);
      return USAGE_ERROR;
    }
    options.images.push_back(named.path);
  }

  census_report::TextView text(stdout);
  census_report::JsonView json(stdout);
  census_report::HtmlView html(stdout);
  census_report::ReportView& view = options.json   ? static_cast<census_report::ReportView&>(json)
                                    : options.html ? static_cast<census_report::ReportView&>(html)
                                                   : text;
  int status = PRINTED;
  bool standard_input_read = false;
  for (const char* path : options.images) {
    const char* loaded_format = nullptr;
    std::string problem;
    if (!load_image(path, image, standard_input_read, loaded_format, &problem)) {
      if (options.html) html.unreadable(path, problem.c_str());
      status = NOT_READ_OR_NOT_WRITTEN;
      continue;
    }
    const census_report::ImageReport report = census_report::report_image(
        view, census_report::ImageLabel{path, loaded_format, image.cpu(), image.wraps_at_1mib()}, number,
        image.memory());
    if (report.refused) {
      refuse(path, report.upper);
      if (options.html) {
        char why[census_report::REFUSAL_TEXT_SIZE];
        census_report::upper_memory_refusal_text(why, sizeof why, report.upper);
        html.unreadable(path, why, true);
      }
      status = NOT_READ_OR_NOT_WRITTEN;
      continue;
    }
    if (json.writer().failed()) return json_incomplete(json.writer().refusal());
    if (finish_output("the report") != PRINTED) return NOT_READ_OR_NOT_WRITTEN;
  }
  if (options.html && !html.finish()) {
    fprintf(stderr, "census-report: cannot write the page: its sections kept aside cannot be read back\n");
    return NOT_READ_OR_NOT_WRITTEN;
  }
  if (finish_output("the report") != PRINTED) return NOT_READ_OR_NOT_WRITTEN;
  return status;
}
