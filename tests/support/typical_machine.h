// The tests' typical machine: two drivers on vector 66h, 200 units at
// 1A2B:0100 linking to 100 at 4D3C:0200, which links to 0C00:0040, where no
// header is (a census of 300, exit status 44); the machine with a driver
// of 7 units on 67h besides, for the tests that pick the vector.
#ifndef CENSUS_TESTS_SUPPORT_TYPICAL_MACHINE_H
#define CENSUS_TESTS_SUPPORT_TYPICAL_MACHINE_H

#include "census/far_ptr.h"
#include "tools/image/image_builder.h"

namespace census_test {

constexpr census::FarPtr TYPICAL_FIRST = census::make_far_ptr(0x1A2B, 0x0100);
constexpr census::FarPtr TYPICAL_SECOND = census::make_far_ptr(0x4D3C, 0x0200);
constexpr census::FarPtr TYPICAL_END = census::make_far_ptr(0x0C00, 0x0040);

inline census_image::ImageBuilder& put_typical_chain(census_image::ImageBuilder& image) {
  return image.put_chain(0x66, {TYPICAL_FIRST, TYPICAL_SECOND}, {200, 100}, TYPICAL_END);
}

inline census_image::ImageBuilder& put_typical_chains_on_66h_and_67h(census_image::ImageBuilder& image) {
  return put_typical_chain(image).put_chain(0x67, {census::make_far_ptr(0x3000, 0x0000)}, {7}, TYPICAL_END);
}

}  // namespace census_test

#endif
