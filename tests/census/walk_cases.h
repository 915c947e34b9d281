// The chain walk's fixtures and the total each must give, shared by the
// host tests of the core and by the emulated-8086 tests of CENSUS.COM, so
// that both check one table against its own literals.
//
// walk_cases(group): machines built with the image builder, each with the
// 16-bit total of the walk over its vector.  Every header and vector entry
// lies below linear 80000h, where the emulated 8086 keeps no segment of its
// own.  A case walked on another vector than 66h also hooks a chain on 66h,
// so that a program walking the wrong vector gives a wrong total.
#ifndef CENSUS_TESTS_CENSUS_WALK_CASES_H
#define CENSUS_TESTS_CENSUS_WALK_CASES_H

#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/image/image_builder.h"

namespace census_cases {

using census::FarPtr;
using census::make_far_ptr;
using census_image::ImageBuilder;

struct WalkCase {
  std::string name;
  std::function<void(ImageBuilder&)> build;
  uint16_t total;  // the walk's total; the census's status is its low 8 bits
  uint16_t vector = 0x66;
};

const FarPtr WALK_A = make_far_ptr(0x1A2B, 0x0100);
const FarPtr WALK_B = make_far_ptr(0x4D3C, 0x0200);
const FarPtr WALK_C = make_far_ptr(0x2000, 0x0010);
const FarPtr WALK_D = make_far_ptr(0x3000, 0x0000);
const FarPtr WALK_NOWHERE = make_far_ptr(0x0C00, 0x0040);  // holds no driver

inline std::string far_text(FarPtr at) {
  char out[16];
  snprintf(out, sizeof out, "%04X:%04X", at.segment, at.offset);
  return out;
}

namespace detail {

inline std::vector<WalkCase> spoiled_signatures() {
  const std::string spoiled[] = {
      "KVR DRIVEr", "kVR DRIVER", "KVR DRIVEX", "KVR_DRIVER", "KVRDRIVER ",
      std::string("KVR\0DRIVER", 10), std::string("KVR DRIVE\0", 10), std::string(10, '\0'),
  };
  std::vector<WalkCase> cases;
  for (const std::string& signature : spoiled) {
    std::string shown;
    for (char c : signature) shown += c ? c : '.';
    cases.push_back({"the second header signed \"" + shown + "\"",
                     [signature](ImageBuilder& m) {
                       m.put_chain(0x66, {WALK_A, WALK_B, WALK_C}, {2, 3, 4}, WALK_NOWHERE)
                           .put_header(WALK_B, 3, WALK_C, signature);
                     },
                     2});
  }
  return cases;
}

// A header anywhere from S:FFF0 to S:FFFF reads its fields round offset
// FFFFh; 64 KiB further up lies a spoiled signature that a walk carrying
// into the next segment would read.  Links from FFF8h to FFFAh straddle it.
inline std::vector<WalkCase> fields_wrap() {
  std::vector<WalkCase> cases;
  for (uint32_t offset = 0xFFF0; offset <= 0xFFFF; ++offset) {
    const FarPtr handler = make_far_ptr(0x5000, static_cast<uint16_t>(offset));
    cases.push_back({"header at " + far_text(handler),
                     [handler](ImageBuilder& m) {
                       m.put_chain(0x66, {handler, WALK_B}, {40, 2}, WALK_NOWHERE)
                           .put_bytes(make_far_ptr(0x6000, 0), std::string(16, '\xEE'))
                           .put_bytes(make_far_ptr(0x6000, 0x10), "KVR DRIVEX");
                     },
                     42});
  }
  for (uint16_t offset : std::initializer_list<uint16_t>{0xFFF8, 0xFFF9, 0xFFFA}) {
    const FarPtr handler = make_far_ptr(0x5000, offset);
    cases.push_back({"straddling link at " + far_text(handler),
                     [handler](ImageBuilder& m) {
                       m.put_chain(0x66, {WALK_A, handler, WALK_B}, {1, 40, 2}, WALK_NOWHERE);
                     },
                     43});
  }
  return cases;
}

// Vectors past FFh: the entry is (number * 4) mod 65536, in segment FFFFh
// from 8000h on, which lands past 1 MiB and wraps.
inline std::vector<WalkCase> vectors_above_ff() {
  const struct {
    uint16_t number;
    const char* entry;
  } numbers[] = {
      {0x100, "0000:0400, just past the table"}, {0x1FFF, "0000:7FFC"},
      {0x2000, "FFFF:8000, linear 107FF0h"},     {0x3FFF, "FFFF:FFFC"},
      {0xFFFF, "FFFF:FFFC"},                     {0x4066, "0000:0198, the entry of 66h"},
  };
  std::vector<WalkCase> cases;
  for (const auto& n : numbers) {
    char name[64];
    snprintf(name, sizeof name, "vector %Xh, entry %s", n.number, n.entry);
    const uint16_t number = n.number;
    cases.push_back({name,
                     [number](ImageBuilder& m) {
                       m.put_chain(0x66, {WALK_B}, {9}, WALK_NOWHERE).put_chain(number, {WALK_A}, {7}, WALK_NOWHERE);
                     },
                     7, number});
  }
  return cases;
}

// Every split of a chain into a lead-in and a loop, for lengths around the
// powers of two where the cycle finding changes its stride; the total is
// the plain sum of the units.
inline std::vector<WalkCase> loops_of_every_shape() {
  std::vector<WalkCase> cases;
  for (size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100, 257}) {
    std::vector<uint8_t> units;
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i) {
      units.push_back(static_cast<uint8_t>(i * 37 + 1));
      sum += units.back();
    }
    for (size_t loop_start = 0; loop_start < length; ++loop_start) {
      cases.push_back({std::to_string(length) + " handlers looping back to number " + std::to_string(loop_start),
                       [length, loop_start, units](ImageBuilder& m) {
                         const std::vector<FarPtr> handlers = census_image::packed_handlers(length);
                         m.put_chain(0x66, handlers, units, handlers[loop_start]);
                       },
                       static_cast<uint16_t>(sum)});
    }
  }
  return cases;
}

}  // namespace detail

inline const std::map<std::string, std::vector<WalkCase>>& walk_groups() {
  const FarPtr A = WALK_A, B = WALK_B, C = WALK_C, D = WALK_D, NOWHERE = WALK_NOWHERE;
  static const std::map<std::string, std::vector<WalkCase>> groups = {
      {"adds units",
       {
           {"never hooked", [](ImageBuilder&) {}, 0},
           {"vector at no driver", [=](ImageBuilder& m) { m.set_vector(0x66, NOWHERE); }, 0},
           {"one driver", [=](ImageBuilder& m) { m.put_chain(0x66, {A}, {7}, NOWHERE); }, 7},
           {"three drivers", [=](ImageBuilder& m) { m.put_chain(0x66, {A, B, C}, {2, 3, 4}, NOWHERE); }, 9},
           {"unit count 0 goes on", [=](ImageBuilder& m) { m.put_chain(0x66, {A, B, C}, {2, 0, 4}, NOWHERE); }, 6},
           {"unit count 255 is unsigned", [=](ImageBuilder& m) { m.put_chain(0x66, {A}, {255}, NOWHERE); }, 255},
           {"typical run: 300, not narrowed",
            [=](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {200, 100}, NOWHERE); }, 300},
           {"signature followed by more text",
            [=](ImageBuilder& m) { m.put_chain(0x66, {A}, {7}, NOWHERE).put_bytes(census::plus(A, 24), "XYZ"); }, 7},
           {"other vectors are not walked",
            [=](ImageBuilder& m) { m.put_chain(0x67, {A}, {7}, NOWHERE).put_chain(0x65, {B}, {9}, NOWHERE); }, 0},
       }},
      {"total wraps",
       {
           {"258 drivers of 255 units: 65790 - 65536",
            [=](ImageBuilder& m) {
              m.put_chain(0x66, census_image::packed_handlers(258), std::vector<uint8_t>(258, 255), NOWHERE);
            },
            65790 - 65536},
           {"300 drivers of 3, 10, 17, ... units",
            [=](ImageBuilder& m) {
              std::vector<uint8_t> units;
              for (int i = 0; i < 300; ++i) units.push_back(static_cast<uint8_t>(i * 7 + 3));
              m.put_chain(0x66, census_image::packed_handlers(300), units, NOWHERE);
            },
            37602},
       }},
      {"spoiled signature", detail::spoiled_signatures()},
      // Links are followed wherever they lead while the signatures hold.
      {"follows any link",
       {
           // 0000:0000 is the vector table's own bytes, which here read as a header.
           {"link 0000:0000 is tested like any handler",
            [=](ImageBuilder& m) {
              m.put_chain(0x66, {A}, {5}, make_far_ptr(0, 0)).put_header(make_far_ptr(0, 0), 6, NOWHERE);
            },
            11},
           // The same bytes through another segment:offset are another
           // handler: 2000:0100 links to 2010:0000, which links to itself.
           {"aliased handler",
            [](ImageBuilder& m) {
              m.put_chain(0x66, {make_far_ptr(0x2000, 0x0100)}, {3}, make_far_ptr(0x2010, 0x0000));
            },
            6},
       }},
      {"fields wrap", detail::fields_wrap()},
      {"vectors above FF", detail::vectors_above_ff()},
      {"loops",
       {
           {"A -> B -> A", [=](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {5, 7}, A); }, 12},
           {"A -> A", [=](ImageBuilder& m) { m.put_chain(0x66, {A}, {9}, A); }, 9},
           {"A -> B -> C -> B", [=](ImageBuilder& m) { m.put_chain(0x66, {A, B, C}, {1, 2, 4}, B); }, 7},
           {"A -> B -> C -> D -> D", [=](ImageBuilder& m) { m.put_chain(0x66, {A, B, C, D}, {1, 2, 4, 8}, D); }, 15},
       }},
      {"loops of every shape", detail::loops_of_every_shape()},
  };
  return groups;
}

inline const std::vector<WalkCase>& walk_cases(const std::string& group) {
  const auto found = walk_groups().find(group);
  if (found == walk_groups().end()) throw std::out_of_range("no walk group " + group);
  return found->second;
}

}  // namespace census_cases

#endif
