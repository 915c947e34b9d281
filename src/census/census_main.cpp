/*
 * Runs the census templates over the platform's environment and memory.
 */
#include "census/census.h"

#include "platform/platform.h"

namespace census {

void census_main() {
  const platform::Environment environment = platform::process_environment();
  // The lambda is generic so the platform chooses the memory type; end_process must not return.
  platform::end_process(platform::over_real_mode_memory(
      [&environment](const auto& memory) { return run_census(environment, memory); }));
}

}  // namespace census
