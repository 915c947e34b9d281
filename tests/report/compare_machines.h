// Before and after images of one DOS machine for the comparison's tests:
// ALPHA and BETA resident before, a driver NEWDRV loaded (well, or wrongly
// in each way a driver goes wrong), BETA removed.  Shared by the tests of
// the comparison in process and of census-report --compare run as a
// process; each case states the change list and the verdict it gives.
#ifndef CENSUS_TESTS_REPORT_COMPARE_MACHINES_H
#define CENSUS_TESTS_REPORT_COMPARE_MACHINES_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "census/far_ptr.h"
#include "tests/report/dos_machine.h"
#include "tools/image/image_builder.h"

namespace census_test {

const census::FarPtr ALPHA = census::make_far_ptr(0x0172, 0x0100);   // linear 001820
const census::FarPtr BETA = census::make_far_ptr(0x0193, 0x0100);    // linear 001A30
const census::FarPtr NEWDRV = census::make_far_ptr(0x01B4, 0x0100);  // linear 001C40
const census::FarPtr ALPHA_ELSEWHERE = census::make_far_ptr(0x0182, 0x0000);
const census::FarPtr BIOS = census::make_far_ptr(0xF000, 0x1060);

// The arena: DOS, ALPHA, BETA, NEWDRV's block (free until it is loaded),
// and KVRDUMP, which took the dump, up to 9FFFh.
struct Residents {
  bool beta = true;
  bool newdrv = false;
};

inline void put_residents(census_image::ImageBuilder& image, Residents residents) {
  put_list_of_lists(image, 0x0826, 0x016F, 0xFFFF);
  put_blocks(image, {
                        {0x016F, 'M', 0x0008, 0x0001, ""},
                        {0x0171, 'M', 0x0172, 0x0020, "ALPHA"},
                        {0x0192, 'M', static_cast<uint16_t>(residents.beta ? 0x0193 : 0), 0x0020, "BETA"},
                        {0x01B3, 'M', static_cast<uint16_t>(residents.newdrv ? 0x01B4 : 0), 0x0020, "NEWDRV"},
                        {0x01D4, 'Z', 0x01D5, 0x9E2A, "KVRDUMP"},
                    });
}

// The machine before: ALPHA (200 units) links to BETA (100), BETA to the
// BIOS's handler, which carries no signature.
inline census_image::ImageBuilder machine_before() {
  census_image::ImageBuilder image;
  put_residents(image, Residents{});
  image.put_chain(0x66, {ALPHA, BETA}, {200, 100}, BIOS);
  return image;
}

// NEWDRV (7 units) loaded: its block taken, the vector on its header,
// linked to `link`, signed with `signature`.
inline census_image::ImageBuilder with_newdrv(census::FarPtr link, const std::string& signature = "KVR DRIVER") {
  census_image::ImageBuilder image = machine_before();
  put_residents(image, Residents{true, true});
  image.set_vector(0x66, NEWDRV).put_header(NEWDRV, 7, link, signature);
  return image;
}

struct PairLine {
  std::string change;
  std::string before;  // the handler's address before, "" when only after
  std::string after;
};

struct CompareCase {
  const char* name;
  std::function<census_image::ImageBuilder()> after;
  std::vector<PairLine> pairs;
  std::vector<std::string> verdict;  // the kind and the line of each
  std::vector<std::string> verdict_kinds;
};

inline const std::vector<CompareCase>& compare_cases() {
  static const std::vector<CompareCase> cases = {
      {"linked right", [] { return with_newdrv(ALPHA); },
       {{"added", "", "01B4:0100"}, {"kept", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"the chain is whole: NEWDRV links to 0172:0100, which held the vector before"},
       {"whole"}},
      {"linked past the old head", [] { return with_newdrv(BIOS); },
       {{"added", "", "01B4:0100"}, {"gone", "0172:0100", ""}, {"gone", "0193:0100", ""}},
       {"NEWDRV links to F000:1060, not to 0172:0100, which held the vector before: "
        "2 handlers with 300 units are no longer reached"},
       {"cut"}},
      {"linked to a copy of the vector that holds itself", [] { return with_newdrv(NEWDRV); },
       {{"added", "", "01B4:0100"}, {"gone", "0172:0100", ""}, {"gone", "0193:0100", ""}},
       {"NEWDRV links to 01B4:0100, not to 0172:0100, which held the vector before: "
        "2 handlers with 300 units are no longer reached",
        "NEWDRV closes a loop: it links back to handler 0 at 01B4:0100"},
       {"cut", "loop"}},
      {"the old chain's last handler linked back to the new one",
       [] {
         census_image::ImageBuilder image = with_newdrv(ALPHA);
         image.put_header(BETA, 100, NEWDRV);
         return image;
       },
       {{"added", "", "01B4:0100"}, {"kept", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"the chain is whole: NEWDRV links to 0172:0100, which held the vector before",
        "BETA closes a loop: it links back to handler 0 at 01B4:0100"},
       {"whole", "loop"}},
      {"a spoiled signature", [] { return with_newdrv(ALPHA, "KVR DRIVEr"); },
       {{"gone", "0172:0100", ""}, {"gone", "0193:0100", ""}},
       {"the header of NEWDRV at 01B4:0100 nearly carries the signature: the walk ends there, "
        "and 2 handlers with 300 units beyond it are no longer counted"},
       {"ends_walk"}},
      {"the old head's signature spoiled",
       [] {
         census_image::ImageBuilder image = machine_before();
         image.put_header(ALPHA, 200, BETA, "KVR DRIVEr");
         return image;
       },
       {{"gone", "0172:0100", ""}, {"gone", "0193:0100", ""}},
       {"the header of ALPHA at 0172:0100 no longer carries the signature: the walk ends there, "
        "and 1 handler with 100 units beyond it is no longer counted"},
       {"ends_walk"}},
      {"the old head reached at another segment:offset", [] { return with_newdrv(ALPHA_ELSEWHERE); },
       {{"added", "", "01B4:0100"}, {"kept", "0172:0100", "0182:0000"}, {"kept", "0193:0100", "0193:0100"}},
       {"the chain is whole: NEWDRV links to 0182:0000, the header at 0172:0100, which held the vector before"},
       {"whole"}},
      {"BETA removed, its block freed",
       [] {
         census_image::ImageBuilder image = machine_before();
         put_residents(image, Residents{false, false});
         image.put_header(ALPHA, 200, BIOS);
         return image;
       },
       {{"kept", "0172:0100", "0172:0100"}, {"gone", "0193:0100", ""}},
       {"BETA at 0193:0100 is gone with its 100 units: its memory is free now"},
       {"freed"}},
      {"BETA's block freed, its header still linked",
       [] {
         census_image::ImageBuilder image = machine_before();
         put_residents(image, Residents{false, false});
         return image;
       },
       {{"kept", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"BETA at 0193:0100 is still counted, but its memory is free now"},
       {"dangling"}},
      {"ALPHA's count changed",
       [] {
         census_image::ImageBuilder image = machine_before();
         image.put_header(ALPHA, 150, BETA);
         return image;
       },
       {{"units", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"ALPHA at 0172:0100 counts 150 units now, 200 before"},
       {"units"}},
      {"no change", [] { return machine_before(); },
       {{"kept", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"the chain is unchanged: the same 2 handlers with 300 units"},
       {"unchanged"}},
  };
  return cases;
}

}  // namespace census_test

#endif
