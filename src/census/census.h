// The census run: pick the service vector, walk its chain, and end the
// process with the low byte of the total.  Nothing is printed, and the
// command line is never looked at.
#ifndef CENSUS_CENSUS_H
#define CENSUS_CENSUS_H

#include <stdint.h>

#include "census/driver_chain.h"
#include "census/service_vector.h"

namespace census {

// The exit status: the low 8 bits of the total.  65536 is a multiple of 256,
// so this is the sum of all unit counts mod 256 whether or not the total
// wrapped on the way.
constexpr uint8_t census_status(uint16_t total) { return static_cast<uint8_t>(total & 0xFFu); }

template <typename Environment, typename Memory>
uint8_t run_census(const Environment& environment, const Memory& memory) {
  const uint16_t number = select_service_vector(environment);
  return census_status(walk_driver_chain(number, memory));
}

// The process entry on every target: never returns.
[[noreturn]] void census_main();

}  // namespace census

#endif
