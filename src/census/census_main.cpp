#include "census/census.h"

#include "platform/platform.h"

namespace census {

void census_main() {
  const platform::Environment environment = platform::process_environment();
  const platform::RealModeMemory memory = platform::real_mode_memory();
  platform::end_process(run_census(environment, memory));
}

}  // namespace census
