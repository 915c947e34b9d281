// census-report: the census's walk over a memory image, handler by handler.
//
//   census-report [--vector HEX] [--json] [IMAGE]
//
// IMAGE defaults to the file named by KVR_MEMORY_IMAGE and is read by the
// host census's own rules.  The vector is --vector's text read as the census
// reads "KVR DS" (a text that holds no number is a usage error), else "KVR
// DS" from the environment, else 66h.  Exit status: 0 when the report is
// printed, 2 for a usage error (no image named among them), 1 when the image
// cannot be read (or the report cannot be written); each error is one line
// on standard error.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "census/service_vector.h"
#include "census/text.h"
#include "platform/host/memory_image.h"
#include "platform/host/platform.h"
#include "report/chain_report.h"

#ifndef CENSUS_VERSION
#error "CENSUS_VERSION comes from the build"
#endif

namespace {

constexpr char USAGE[] = "usage: census-report [--vector HEX] [--json] [IMAGE]";
constexpr int PRINTED = 0;
constexpr int NOT_READ = 1;
constexpr int USAGE_ERROR = 2;

struct Options {
  const char* vector_text = nullptr;
  bool json = false;
  const char* image = nullptr;
};

int usage_error(const char* problem, const char* what) {
  fprintf(stderr, "census-report: %s%s (%s)\n", problem, what, USAGE);
  return USAGE_ERROR;
}

int print_help() {
  printf("%s\n\n"
         "Lists the handlers the census counts on the service vector of a memory\n"
         "image, in chain order, and where and why its walk ended.\n\n"
         "  --vector HEX  the service vector, read as the census reads \"KVR DS\"\n"
         "                (default: \"KVR DS\" from the environment, else 66)\n"
         "  --json        one JSON object instead of text\n"
         "  IMAGE         the memory image (default: $%s)\n"
         "  --help, --version\n",
         USAGE, platform::MEMORY_IMAGE_VARIABLE);
  return PRINTED;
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
      } else if (strcmp(argument, "--vector") == 0) {
        if (i + 1 == argc) return usage_error("--vector needs a hexadecimal number", "");
        options.vector_text = argv[++i];
      } else if (strncmp(argument, "--vector=", 9) == 0) {
        options.vector_text = argument + 9;
      } else if (strcmp(argument, "--help") == 0) {
        return print_help();
      } else if (strcmp(argument, "--version") == 0) {
        printf("census-report %s\n", CENSUS_VERSION);
        return PRINTED;
      } else {
        return usage_error("unknown option ", argument);
      }
    } else if (options.image != nullptr) {
      return usage_error("more than one image: ", argument);
    } else {
      options.image = argument;
    }
  }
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

// The image's path, or nullptr when none is named.
const char* image_path(const Options& options) {
  if (options.image != nullptr) return options.image;
  const char* path = getenv(platform::MEMORY_IMAGE_VARIABLE);
  return path != nullptr && *path != '\0' ? path : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = parse_options(argc, argv, options);
  if (parsed >= 0) return parsed;

  uint16_t number = 0;
  if (!choose_vector(options, number)) {
    fprintf(stderr, "census-report: --vector \"%s\" holds no hexadecimal number (%s)\n", options.vector_text,
            USAGE);
    return USAGE_ERROR;
  }
  const char* path = image_path(options);
  if (path == nullptr) {
    const bool empty = getenv(platform::MEMORY_IMAGE_VARIABLE) != nullptr;
    fprintf(stderr, "census-report: no memory image: name one, or set %s (it is %s) (%s)\n",
            platform::MEMORY_IMAGE_VARIABLE, empty ? "empty" : "not set", USAGE);
    return USAGE_ERROR;
  }
  static platform::MemoryImage image;
  const platform::ImageLoad load = platform::load_memory_image(path, image);
  if (load.outcome != platform::ImageLoad::LOADED) {
    fprintf(stderr, "census-report: memory image %s: %s\n", path, load.problem);
    return NOT_READ;
  }

  const census_report::ReportFormat format =
      options.json ? census_report::ReportFormat::JSON : census_report::ReportFormat::TEXT;
  census_report::write_chain_report(stdout, format, number, image.memory());
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "census-report: cannot write the report: %s\n", strerror(errno));
    return NOT_READ;
  }
  return PRINTED;
}
