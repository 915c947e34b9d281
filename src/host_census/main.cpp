// The host census: the portable census over a memory image, with the rule
// by which it refuses a physical dump whose count would rest on upper memory
// the dump does not show (report/physical_dump.h), the rule census-report
// applies too.  The program sets it, not the platform below it, so that the
// platform knows nothing of the report.
#include <stdio.h>

#include "census/census.h"
#include "platform/host/platform.h"
#include "report/physical_dump.h"

namespace {

census_report::UpperMemoryRecord upper;

bool refuses(const platform::MemoryImage& image, uint16_t number) {
  upper = image.holds_every_byte() ? census_report::census_upper_memory(image.whole_memory(), number)
                                   : census_report::census_upper_memory(image.memory(), number);
  return upper.refused();
}

void write_reason(FILE* out) { census_report::write_upper_memory_refusal(out, upper); }

}  // namespace

int main() {
  platform::refuse_images_by(platform::ImageRefusal{refuses, write_reason});
  census::census_main();
}
