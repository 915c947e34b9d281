/*
 * Loads the named image at the first memory_image() call and keeps it for the process's life, so
 * that end_process() can judge the run by it. Failing to name or load one writes a line to
 * standard error and exits. A refusal rule counts only if set before end_process().
 */
#include "platform/host/platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "census/service_vector.h"
#include "platform/host/echo.h"
#include "platform/host/memory_image.h"

namespace platform {
namespace {

MemoryImage* image = nullptr;
const char* image_path = nullptr;
ImageRefusal refusal{};

// "census: memory image NAME: ", the name as census-report echoes it: one
// line whatever its bytes.
void begin_message(const char* path) {
  fputs("census: memory image ", stderr);
  write_echoed(stderr, path);
  fputs(": ", stderr);
}

[[noreturn]] void fail(HostFailure status, const char* path, const char* problem) {
  begin_message(path);
  fprintf(stderr, "%s\n", problem);
  _exit(status);
}

}  // namespace

void refuse_images_by(ImageRefusal rule) { refusal = rule; }

NamedImage named_memory_image() {
  const char* path = getenv(MEMORY_IMAGE_VARIABLE);
  if (path == nullptr) return {nullptr, "not set"};
  if (*path == '\0') return {nullptr, "empty"};
  return {path, nullptr};
}

const MemoryImage& memory_image() {
  // Non-null means loaded: a failed load ends the process below.
  if (image != nullptr) return *image;
  const NamedImage named = named_memory_image();
  if (named.path == nullptr) {
    fprintf(stderr, "census: %s is %s: no memory image to read\n", MEMORY_IMAGE_VARIABLE, named.absence);
    _exit(IMAGE_NOT_NAMED);
  }
  const char* path = named.path;
  image = new MemoryImage;  // lives until the process ends
  image_path = path;
  const ImageLoad load = load_memory_image(path, *image);
  // Only a short image has its own status; UNREADABLE and REFUSED both end as IMAGE_UNREADABLE.
  if (load.outcome == ImageLoad::TOO_SHORT) fail(IMAGE_TOO_SHORT, path, load.problem);
  if (load.outcome != ImageLoad::LOADED) fail(IMAGE_UNREADABLE, path, load.problem);
  return *image;
}

void end_process(uint8_t status) {
  // Each view from memory() notes into the image's one record, so this fresh view sees the holes
  // the walk read.
  if (image != nullptr && image->memory().hole_read()) {
    const RealModeMemory memory = image->memory();
    // With 0-9FFFF and C0000-10FFEF held, a first hole at A0010 gives 0A0000-0BFFFF.
    const LinearRange lacking = memory.lacking_range(memory.first_hole());
    begin_message(image_path);
    fprintf(stderr,
            "the walk read linear %06X, which the dump does not hold (it lacks %06X-%06X), so the total is not "
            "known\n",
            memory.first_hole(), lacking.first, lacking.last);
    _exit(IMAGE_HOLE_READ);
  }
  // Asked only after the hole check, so a hole read decides the status first; a null `refuses`
  // means no rule was set.
  if (image != nullptr && refusal.refuses != nullptr) {
    const uint16_t number = census::select_service_vector(process_environment());
    if (refusal.refuses(*image, number)) {
      begin_message(image_path);
      refusal.write_reason(stderr);
      _exit(IMAGE_UNREADABLE);
    }
  }
  _exit(status);
}

}  // namespace platform
