// Speed of the walk and of the reading of "KVR DS" values on the host build.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "census/driver_chain.h"
#include "census/service_vector.h"
#include "tools/image/image_builder.h"

namespace {

using census::make_far_ptr;
using census_image::AddressSpace;
using census_image::ImageBuilder;

// The chain is built on vector 66h with one handler per driver, each given the byte 1. With
// loops_back the last link leads to the first handler again, otherwise to 0000:0400. At least one
// driver is needed then, since front() of an empty vector is undefined.
AddressSpace chain_of(size_t drivers, bool loops_back) {
  const std::vector<census::FarPtr> handlers = census_image::packed_handlers(drivers);
  ImageBuilder image;
  image.put_chain(0x66, handlers, std::vector<uint8_t>(drivers, 1),
                  loops_back ? handlers.front() : make_far_ptr(0, 0x400));
  return AddressSpace(image.bytes());
}

void walk(benchmark::State& state, bool loops_back) {
  const size_t drivers = static_cast<size_t>(state.range(0));
  // Laid out once, ahead of the timed loop, so that building the image doesn't count towards the
  // walk.
  const AddressSpace space = chain_of(drivers, loops_back);
  const platform::RealModeMemory memory = space.memory();
  for (auto _ : state) benchmark::DoNotOptimize(census::walk_driver_chain(0x66, memory));
  // Gives a rate per driver, comparable between chain lengths: 1,000 iterations over 100 drivers
  // count as 100,000 items.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * drivers));
  state.SetLabel("items = drivers");
}

void BM_WalkAcyclic(benchmark::State& state) { walk(state, false); }
void BM_WalkLoopingBack(benchmark::State& state) { walk(state, true); }
BENCHMARK(BM_WalkAcyclic)->Arg(1)->Arg(100)->Arg(10000)->Arg(40000);
BENCHMARK(BM_WalkLoopingBack)->Arg(1)->Arg(100)->Arg(10000)->Arg(40000);

void parse(benchmark::State& state, const std::string& value) {
  for (auto _ : state) {
    // The wrapping of the C string is timed with the parse, as it's repeated in each iteration.
    benchmark::DoNotOptimize(census::parse_vector_value(census::CStringText(value.c_str())));
  }
  // Counts the value's whole length, 4 bytes an iteration for "0x67", however far the parser
  // reads.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}

void BM_ParseShort(benchmark::State& state) { parse(state, "0x67"); }
// Leading zeros never overflow, so all 32,767 are read.
void BM_ParseLimitOfDigits(benchmark::State& state) { parse(state, std::string(32767, '0')); }
void BM_ParseSpaces(benchmark::State& state) { parse(state, std::string(40000, ' ')); }
BENCHMARK(BM_ParseShort);
BENCHMARK(BM_ParseLimitOfDigits);
BENCHMARK(BM_ParseSpaces);

}  // namespace

BENCHMARK_MAIN();
