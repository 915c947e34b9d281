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
#include "platform/host/real_mode_memory.h"
#include "tests/report/dos_machine.h"
#include "tools/image/image_builder.h"

namespace census_test {

// A far pointer's linear address is segment * 16 + offset, so 0172:0100 gives 01720 + 00100 =
// 001820. The comparison's expected output depends on these sums as well as on the pointers, so a
// changed segment must be followed through the arena blocks, the expected addresses and the
// expected texts.
const census::FarPtr ALPHA = census::make_far_ptr(0x0172, 0x0100);   // linear 001820
const census::FarPtr BETA = census::make_far_ptr(0x0193, 0x0100);    // linear 001A30
const census::FarPtr NEWDRV = census::make_far_ptr(0x01B4, 0x0100);  // linear 001C40
// A second spelling of ALPHA's address: 01820 + 0000 is linear 001820 again. It lets a case link
// to the same header through a different segment:offset pair.
const census::FarPtr ALPHA_ELSEWHERE = census::make_far_ptr(0x0182, 0x0000);
const census::FarPtr BIOS = census::make_far_ptr(0xF000, 0x1060);

// The arena: DOS, ALPHA, BETA, NEWDRV's block (free until it is loaded),
// and KVRDUMP, which took the dump, up to 9FFFh.
struct Residents {
  // Braced values fill these flags by position, beta first and newdrv second, and both are bool,
  // so swapping the fields would compile and change the cases without a diagnostic.
  bool beta = true;
  bool newdrv = false;
};

// Writes the whole arena for the given residents and can be called again on an image that already
// has one. It touches neither vector nor handler headers, so a block can be freed while a header
// inside it stays linked.
inline void put_residents(census_image::ImageBuilder& image, Residents residents) {
  // 0x016F must be the segment of the first block below, since that is where a walk of the arena
  // starts.
  put_list_of_lists(image, 0x0826, 0x016F, 0xFFFF);
  // Each block's segment plus 1 for its own header plus its size gives the next block's segment:
  // 0171 + 1 + 0020 = 0192. Only the last block is marked Z. An owner of 0 marks a block free, so
  // a program comes or goes by its owner word while the block's place, size and name stay. The
  // cast keeps the int result of the conditional from narrowing inside the braces.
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
  // BETA gets the BIOS address as its link. Nothing is written at F000:1060, so the walk finds no
  // signature there and ends after two handlers with 200 + 100 = 300 units.
  image.put_chain(0x66, {ALPHA, BETA}, {200, 100}, BIOS);
  return image;
}

// NEWDRV (7 units) loaded: its block taken, the vector on its header,
// linked to `link`, signed with `signature`.
inline census_image::ImageBuilder with_newdrv(census::FarPtr link, const std::string& signature = "KVR DRIVER") {
  // Starts from the machine before, so the headers of ALPHA and BETA stay as they were. Only the
  // owner of block 01B3, the vector and the new header differ, which ties any change found to
  // NEWDRV.
  census_image::ImageBuilder image = machine_before();
  put_residents(image, Residents{true, true});
  // The link is written as given, even when it is the BIOS's address or NEWDRV itself, and the
  // signature need not be the right one. The wrongly loaded cases below are made this way.
  image.set_vector(0x66, NEWDRV).put_header(NEWDRV, 7, link, signature);
  return image;
}

// The town: a second machine laid out as a driver author reports it, each
// program in a block of its own: DOS (its block holding a CONFIG.SYS
// driver, CDROMDRV), ALPHA at 0201:0100, BETA at 1201:0100, NEWDRV's two
// blocks (3201:0100 and 4201:0100, each free unless resident), GAMMA at
// 5201:0100 and KVRDUMP, which took the dump, up to 9FFFh.
const census::FarPtr T_ALPHA = census::make_far_ptr(0x0201, 0x0100);    // linear 002110
const census::FarPtr T_BETA = census::make_far_ptr(0x1201, 0x0100);     // linear 012110
const census::FarPtr T_NEWDRV = census::make_far_ptr(0x3201, 0x0100);   // linear 032110
const census::FarPtr T_MOVED = census::make_far_ptr(0x4201, 0x0100);    // linear 042110
const census::FarPtr T_GAMMA = census::make_far_ptr(0x5201, 0x0100);    // linear 052110
const census::FarPtr T_DEVICE = census::make_far_ptr(0x0171, 0x0000);   // CDROMDRV's, linear 001710
// Linear 070000, inside KVRDUMP's block, which runs from 062010 to 09FFFF. A handler here has an
// owner, but that owner is the program that took the dump.
const census::FarPtr T_IN_KVRDUMP = census::make_far_ptr(0x7000, 0x0000);
// Past 1 MiB: linear 1000F0 where A20 is on, 0000F0 where it is off.
const census::FarPtr A20_HEADER = census::make_far_ptr(0xFFFF, 0x0100);

// Filled by position: Town{true} has NEWDRV at 3201, Town{false, true} has it at 4201, and both
// leave GAMMA and BETA resident. A new flag belongs at the end, or the existing calls change their
// meaning.
struct Town {
  bool newdrv = false;  // NEWDRV resident at 3201:0100
  bool moved = false;   // NEWDRV resident at 4201:0100
  bool gamma = true;
  bool beta = true;
};

// Builds the arena only; the callers add the vector and the headers. GAMMA is resident by default
// but stands in no chain until a case links it, so it can be added to a chain without a change to
// the arena.
inline census_image::ImageBuilder town(Town residents) {
  census_image::ImageBuilder image;
  put_list_of_lists(image, 0x0826, 0x016F, 0xFFFF);
  // Gives the block's own program segment as owner when resident and 0, which means free, when
  // not.
  const auto owner = [](bool resident, uint16_t psp) { return static_cast<uint16_t>(resident ? psp : 0); };
  // The blocks follow one another as in the first machine: 0200 + 1 + 0FFF = 1200, and so on up to
  // 6200 + 1 + 3DFF = A000. The block at 2200 is free in each town, a gap between BETA and NEWDRV.
  put_blocks(image, {
                        {0x016F, 'M', 0x0008, 0x0090, "SD"},
                        {0x0200, 'M', 0x0201, 0x0FFF, "ALPHA"},
                        {0x1200, 'M', owner(residents.beta, 0x1201), 0x0FFF, "BETA"},
                        {0x2200, 'M', 0x0000, 0x0FFF, ""},
                        {0x3200, 'M', owner(residents.newdrv, 0x3201), 0x0FFF, "NEWDRV"},
                        {0x4200, 'M', owner(residents.moved, 0x4201), 0x0FFF, "NEWDRV"},
                        {0x5200, 'M', owner(residents.gamma, 0x5201), 0x0FFF, "GAMMA"},
                        {0x6200, 'Z', 0x6201, 0x3DFF, "KVRDUMP"},
                    });
  // CONFIG.SYS's driver in DOS's block: a sub-block of type D.
  put_blocks(image, {{0x0170, 'D', 0x0171, 0x0040, "CDROMDRV"}});
  return image;
}

// Before: NEWDRV (7 units) at the head, then ALPHA (200) and BETA (100),
// BETA linking to the BIOS's handler.
inline census_image::ImageBuilder town_before() {
  census_image::ImageBuilder image = town(Town{true, false});
  image.put_chain(0x66, {T_NEWDRV, T_ALPHA, T_BETA}, {7, 200, 100}, BIOS);
  return image;
}

// ALPHA and BETA alone.
inline census_image::ImageBuilder town_without_newdrv() {
  census_image::ImageBuilder image = town(Town{});
  image.put_chain(0x66, {T_ALPHA, T_BETA}, {200, 100}, BIOS);
  return image;
}

// One row of the expected change list. The word in change decides which address is empty: "added"
// has no before, "gone" and "unknown" have no after, while "kept" and "units" have both.
struct PairLine {
  std::string change;
  std::string before;  // the handler's address before, "" when only after
  std::string after;
};

// The images are held as functions, so each is built anew when a test asks for it and no case can
// alter another's machine. The strings in verdict and verdict_kinds run in parallel, one kind for
// each line, in the order the report gives them.
struct CompareCase {
  const char* name;
  std::function<census_image::ImageBuilder()> before;
  std::function<census_image::ImageBuilder()> after;
  std::vector<PairLine> pairs;
  std::vector<std::string> verdict;  // the line of each
  std::vector<std::string> verdict_kinds;
  // The builder's images are whole; a test must leave these ranges out itself. The default lets
  // the rows without a hole end at their kinds.
  std::vector<platform::LinearRange> after_holes = {};  // what the dump after lacks (a raw image holds all)
};

// The table is built on the first call and then shared by reference. Tests pick rows by name as
// well as by walking the table, so renaming a row can drop it from a test that looks for it.
inline const std::vector<CompareCase>& compare_cases() {
  static const std::vector<CompareCase> cases = {
      {"linked right", machine_before, [] { return with_newdrv(ALPHA); },
       {{"added", "", "01B4:0100"}, {"kept", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"NEWDRV at 01B4:0100 with 7 units is added at the head: it links to 0172:0100, which held the "
        "vector before"},
       {"added"}},
      {"linked past the old head", machine_before, [] { return with_newdrv(BIOS); },
       {{"added", "", "01B4:0100"}, {"gone", "0172:0100", ""}, {"gone", "0193:0100", ""}},
       {"NEWDRV at 01B4:0100 with 7 units is added at the head, but it links to F000:1060, not to "
        "0172:0100, which held the vector before: 2 handlers with 300 units from ALPHA at 0172:0100 on, "
        "still in memory, are no longer reached"},
       {"cut"}},
      {"linked to a copy of the vector that holds itself", machine_before, [] { return with_newdrv(NEWDRV); },
       {{"added", "", "01B4:0100"}, {"gone", "0172:0100", ""}, {"gone", "0193:0100", ""}},
       {"NEWDRV at 01B4:0100 with 7 units is added at the head, but it links back to handler 0 at "
        "01B4:0100, a loop that ends the walk: 2 handlers with 300 units from ALPHA at 0172:0100 on "
        "counted before are no longer counted"},
       {"hidden"}},
      {"the old chain's last handler linked back to the new one", machine_before,
       [] {
         // Only BETA's link is rewritten, from the BIOS to NEWDRV. The three handlers are still
         // counted once each before the loop closes, so BETA stays "kept" and the loop shows as a
         // second verdict about the end.
         census_image::ImageBuilder image = with_newdrv(ALPHA);
         image.put_header(BETA, 100, NEWDRV);
         return image;
       },
       {{"added", "", "01B4:0100"}, {"kept", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"NEWDRV at 01B4:0100 with 7 units is added at the head: it links to 0172:0100, which held the "
        "vector before",
        "the end changed: now BETA at 0193:0100 links back to handler 0 at 01B4:0100 (a loop); before, "
        "F000:1060 does not carry the signature"},
       {"added", "end"}},
      {"a spoiled signature", machine_before, [] { return with_newdrv(ALPHA, "KVR DRIVEr"); },
       {{"gone", "0172:0100", ""}, {"gone", "0193:0100", ""}},
       {"the vector holds 01B4:0100 now, not 0172:0100, and the walk now ends at the header of NEWDRV at "
        "01B4:0100, which nearly carries the signature (a near miss): 2 handlers with 300 units from "
        "ALPHA at 0172:0100 on counted before are no longer counted"},
       {"hidden"}},
      {"the old head's signature spoiled", machine_before,
       [] {
         // The vector is left alone and still holds ALPHA. One wrong letter in the signature ends
         // the walk at its first step, so both handlers are gone although their memory is
         // untouched.
         census_image::ImageBuilder image = machine_before();
         image.put_header(ALPHA, 200, BETA, "KVR DRIVEr");
         return image;
       },
       {{"gone", "0172:0100", ""}, {"gone", "0193:0100", ""}},
       {"the walk now ends at the header of ALPHA at 0172:0100, which no longer carries the signature (a "
        "near miss): 2 handlers with 300 units from ALPHA at 0172:0100 on counted before are no longer "
        "counted"},
       {"hidden"}},
      {"the old head reached at another segment:offset", machine_before, [] { return with_newdrv(ALPHA_ELSEWHERE); },
       {{"added", "", "01B4:0100"}, {"kept", "0172:0100", "0182:0000"}, {"kept", "0193:0100", "0193:0100"}},
       {"NEWDRV at 01B4:0100 with 7 units is added at the head: it links to 0182:0000, the header at "
        "0172:0100, which held the vector before"},
       {"added"}},
      {"BETA removed, its block freed", machine_before,
       [] {
         // A clean removal takes both steps: the block's owner becomes 0 and ALPHA takes over
         // BETA's link to the BIOS. BETA's old header bytes remain in the image, but nothing links
         // to them.
         census_image::ImageBuilder image = machine_before();
         put_residents(image, Residents{false, false});
         image.put_header(ALPHA, 200, BIOS);
         return image;
       },
       {{"kept", "0172:0100", "0172:0100"}, {"gone", "0193:0100", ""}},
       {"BETA at 0193:0100 is gone with its 100 units: its memory is free now, and ALPHA at 0172:0100 "
        "links to F000:1060 now, where BETA linked"},
       {"freed"}},
      {"BETA's block freed, its header still linked", machine_before,
       [] {
         // Differs from the case above only in leaving ALPHA's link alone. BETA's header is still
         // signed and still reached, so the chain reads the same and only the arena shows that its
         // memory is free.
         census_image::ImageBuilder image = machine_before();
         put_residents(image, Residents{false, false});
         return image;
       },
       {{"kept", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"BETA at 0193:0100 is still counted, but its header lies in free memory now: the program that "
        "hooked the vector ended without unhooking it"},
       {"dangling"}},
      {"ALPHA's count changed", machine_before,
       [] {
         // The link to BETA is written again unchanged, so 150 in place of 200 is the sole
         // difference and the pair is marked "units", not "kept".
         census_image::ImageBuilder image = machine_before();
         image.put_header(ALPHA, 150, BETA);
         return image;
       },
       {{"units", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"ALPHA at 0172:0100 counts 150 units now, 200 before"},
       {"units"}},
      {"no change", machine_before, [] { return machine_before(); },
       {{"kept", "0172:0100", "0172:0100"}, {"kept", "0193:0100", "0193:0100"}},
       {"the chain is unchanged: the same 2 handlers with 300 units"},
       {"unchanged"}},
      {"NEWDRV unloaded and loaded again elsewhere", town_before,
       [] {
         // The old and new headers lie at linear 032110 and 042110, so the change list holds an
         // "added" and a "gone". The verdict joins them into one reload, for which block 3201 must
         // be free and the new link must equal the old.
         census_image::ImageBuilder image = town(Town{false, true});
         image.put_chain(0x66, {T_MOVED, T_ALPHA, T_BETA}, {7, 200, 100}, BIOS);
         return image;
       },
       {{"added", "", "4201:0100"},
        {"gone", "3201:0100", ""},
        {"kept", "0201:0100", "0201:0100"},
        {"kept", "1201:0100", "1201:0100"}},
       {"NEWDRV is loaded again, at 4201:0100 now, at 3201:0100 before: its old memory is free, and it "
        "links to 0201:0100, as before"},
       {"reloaded"}},
      {"a near miss mended",
       [] {
         // Here the damaged image is the one before: its walk stops at ALPHA and counts nothing,
         // so both handlers are "added" though no program was loaded.
         census_image::ImageBuilder image = town_without_newdrv();
         image.put_header(T_ALPHA, 200, T_BETA, "KVR DRIVEr");
         return image;
       },
       town_without_newdrv,
       {{"added", "", "0201:0100"}, {"added", "", "1201:0100"}},
       {"ALPHA at 0201:0100 carries the signature now, where the walk ended before: 2 handlers with 300 "
        "units are counted from it on"},
       {"mended"}},
      {"the unload bug: NEWDRV's block freed, the vector still into it, its signature spoilt", town_before,
       [] {
         // With newdrv left false, block 3200 is free, yet the vector still points into it.
         census_image::ImageBuilder image = town(Town{});
         image.put_chain(0x66, {T_NEWDRV, T_ALPHA, T_BETA}, {7, 200, 100}, BIOS);
         // Must follow put_chain, which writes the same header with a good signature. The explicit
         // length of 10 keeps the final zero byte, which a plain C string would drop. The walk now
         // stops at the head, losing 7 + 200 + 100 = 307 units.
         image.put_header(T_NEWDRV, 7, T_ALPHA, std::string("KVR DRI\xCD\x21\0", 10));
         return image;
       },
       {{"gone", "3201:0100", ""}, {"gone", "0201:0100", ""}, {"gone", "1201:0100", ""}},
       {"the walk now ends at the header of NEWDRV at 3201:0100, which no longer carries the signature "
        "(a near miss) and lies in free memory: 3 handlers with 307 units from NEWDRV at 3201:0100 on "
        "counted before are no longer counted; the program that hooked the vector ended without "
        "unhooking it"},
       {"hidden"}},
      {"NEWDRV inserted after ALPHA", town_without_newdrv,
       [] {
         census_image::ImageBuilder image = town(Town{true});
         // The list order is the chain order: ALPHA now links to NEWDRV, and NEWDRV to BETA. The
         // vector stays on ALPHA, so the change shows in a link and the expected pairs follow the
         // new chain.
         image.put_chain(0x66, {T_ALPHA, T_NEWDRV, T_BETA}, {200, 7, 100}, BIOS);
         return image;
       },
       {{"kept", "0201:0100", "0201:0100"}, {"added", "", "3201:0100"}, {"kept", "1201:0100", "1201:0100"}},
       {"NEWDRV at 3201:0100 with 7 units is added after ALPHA at 0201:0100: it links to 1201:0100, "
        "which ALPHA linked to before"},
       {"added"}},
      {"NEWDRV appended at the end", town_without_newdrv,
       [] {
         census_image::ImageBuilder image = town(Town{true});
         image.put_chain(0x66, {T_ALPHA, T_BETA, T_NEWDRV}, {200, 100, 7}, BIOS);
         return image;
       },
       {{"kept", "0201:0100", "0201:0100"}, {"kept", "1201:0100", "1201:0100"}, {"added", "", "3201:0100"}},
       {"NEWDRV at 3201:0100 with 7 units is added at the end, after BETA at 1201:0100: it links to "
        "F000:1060, where the walk ended before"},
       {"added"}},
      {"a loop mended",
       [] {
         census_image::ImageBuilder image = town(Town{});
         // The last argument is the link of the chain's last handler, so passing ALPHA makes BETA
         // link back to the head.
         image.put_chain(0x66, {T_ALPHA, T_BETA}, {200, 100}, T_ALPHA);
         // GAMMA's header is already present and signed but unreached. The image after then
         // differs in BETA's link alone, and the 5 units come from mending the loop.
         image.put_header(T_GAMMA, 5, BIOS);
         return image;
       },
       [] {
         census_image::ImageBuilder image = town(Town{});
         image.put_chain(0x66, {T_ALPHA, T_BETA, T_GAMMA}, {200, 100, 5}, BIOS);
         return image;
       },
       {{"kept", "0201:0100", "0201:0100"}, {"kept", "1201:0100", "1201:0100"}, {"added", "", "5201:0100"}},
       {"the loop is mended: BETA at 1201:0100 links to 5201:0100 now, not back to handler 0 at "
        "0201:0100: 1 handler with 5 units is counted past it"},
       {"mended"}},
      {"NEWDRV unhooked, still resident", town_before,
       [] {
         census_image::ImageBuilder image = town_before();
         // Only the vector moves. NEWDRV keeps its block, its header and its link to ALPHA, which
         // is why the verdict is "unhooked" and not "freed".
         image.set_vector(0x66, T_ALPHA);
         return image;
       },
       {{"gone", "3201:0100", ""}, {"kept", "0201:0100", "0201:0100"}, {"kept", "1201:0100", "1201:0100"}},
       {"NEWDRV at 3201:0100 with 7 units is unhooked but stays in memory: the vector holds 0201:0100 "
        "now, where NEWDRV linked"},
       {"unhooked"}},
      {"ALPHA's link skips BETA",
       [] {
         census_image::ImageBuilder image = town(Town{});
         image.put_chain(0x66, {T_ALPHA, T_BETA, T_GAMMA}, {200, 100, 5}, BIOS);
         return image;
       },
       [] {
         census_image::ImageBuilder image = town(Town{});
         image.put_chain(0x66, {T_ALPHA, T_BETA, T_GAMMA}, {200, 100, 5}, BIOS);
         // Replaces the link that put_chain has just written in ALPHA, so it must come second.
         // BETA still links to GAMMA but nothing links to BETA, and its block stays owned.
         image.put_header(T_ALPHA, 200, T_GAMMA);
         return image;
       },
       {{"kept", "0201:0100", "0201:0100"}, {"gone", "1201:0100", ""}, {"kept", "5201:0100", "5201:0100"}},
       {"BETA at 1201:0100 with 100 units is unhooked but stays in memory: ALPHA at 0201:0100 links to "
        "5201:0100 now, where BETA linked"},
       {"unhooked"}},
      {"GAMMA added after ALPHA, linked past BETA", town_without_newdrv,
       [] {
         // Starting from the chain of ALPHA and BETA leaves BETA's signed header in memory. The
         // new handler goes in after ALPHA but links to the BIOS and not to BETA, which makes this
         // a "cut" where the case above is an "unhooked".
         census_image::ImageBuilder image = town_without_newdrv();
         image.put_chain(0x66, {T_ALPHA, T_GAMMA}, {200, 5}, BIOS);
         return image;
       },
       {{"kept", "0201:0100", "0201:0100"}, {"added", "", "5201:0100"}, {"gone", "1201:0100", ""}},
       {"GAMMA at 5201:0100 with 5 units is added at the end, after ALPHA at 0201:0100, but it links to "
        "F000:1060, not to 1201:0100, which ALPHA linked to before: BETA at 1201:0100 with 100 units, "
        "still in memory, is no longer reached"},
       {"cut"}},
      {"A20: a header held in the HMA before, read wrapped after",
       [] {
         // 10FFF0 bytes reach just past FFFF:FFFF, the highest address a far pointer can form, so
         // the header is stored at its unwrapped place, 1000F0.
         census_image::ImageBuilder image(0x10FFF0);
         image.put_chain(0x66, {A20_HEADER}, {2}, BIOS);
         return image;
       },
       [] {
         // The same far pointer wraps to 0000F0 in this image. The unit counts differ, 2 and 9, to
         // show that two headers are read; pairing by segment:offset alone would take them for one
         // handler whose count changed.
         census_image::ImageBuilder image;
         image.put_chain(0x66, {A20_HEADER}, {9}, BIOS);
         return image;
       },
       {{"added", "", "FFFF:0100"}, {"unknown", "FFFF:0100", ""}},
       {"the handler at FFFF:0100 is read at 0000F0 in the dump after (wrapped at 1 MiB: A20 off) and at "
        "1000F0 in the dump before (the HMA): they are two headers"},
       {"a20"}},
      {"a CONFIG.SYS driver added at the head", town_without_newdrv,
       [] {
         census_image::ImageBuilder image = town_without_newdrv();
         // The device's memory belongs to a sub-block inside DOS's block, so the expected owner is
         // the driver's name with "(device)" and not DOS.
         image.put_chain(0x66, {T_DEVICE, T_ALPHA, T_BETA}, {3, 200, 100}, BIOS);
         return image;
       },
       {{"added", "", "0171:0000"}, {"kept", "0201:0100", "0201:0100"}, {"kept", "1201:0100", "1201:0100"}},
       {"CDROMDRV (device) at 0171:0000 with 3 units is added at the head: it links to 0201:0100, which "
        "held the vector before"},
       {"added"}},
      {"the walk ends in a CONFIG.SYS driver's memory now", town_without_newdrv,
       [] {
         census_image::ImageBuilder image = town_without_newdrv();
         // No header is written at 0171:0000, so the walk ends there as it ended at the BIOS, for
         // want of a signature. The same handlers are counted, and only the place of the end
         // differs.
         image.put_header(T_BETA, 100, T_DEVICE);
         return image;
       },
       {{"kept", "0201:0100", "0201:0100"}, {"kept", "1201:0100", "1201:0100"}},
       {"the end changed: now CDROMDRV (device) at 0171:0000 does not carry the signature; before, "
        "F000:1060 does not carry the signature"},
       {"end"}},
      {"a handler in KVRDUMP's memory", town_without_newdrv,
       [] {
         census_image::ImageBuilder image = town_without_newdrv();
         // Linear 070000 lies in memory owned by KVRDUMP, the program that took the dump. The
         // block is not free, so a test for free memory alone would not find this handler
         // dangling.
         image.put_chain(0x66, {T_IN_KVRDUMP, T_ALPHA, T_BETA}, {5, 200, 100}, BIOS);
         return image;
       },
       {{"added", "", "7000:0000"}, {"kept", "0201:0100", "0201:0100"}, {"kept", "1201:0100", "1201:0100"}},
       {"the handler at 7000:0000 is counted, but lies in the memory DOS gave KVRDUMP: the program that "
        "hooked the vector ended without unhooking it"},
       {"dangling"}},
      {"a hole in the dump after, over BETA's header", town_without_newdrv,
       [] {
         // The image itself is whole and links NEWDRV, ALPHA and BETA. Leaving out the bytes
         // around linear 012110 hides BETA's header, so BETA is "unknown" and not "gone", and the
         // hole's verdict comes before the one on NEWDRV.
         census_image::ImageBuilder image = town(Town{true});
         image.put_chain(0x66, {T_NEWDRV, T_ALPHA, T_BETA}, {7, 200, 100}, BIOS);
         return image;
       },
       {{"added", "", "3201:0100"}, {"kept", "0201:0100", "0201:0100"}, {"unknown", "1201:0100", ""}},
       {"the dump after does not hold the header at 1201:0100: what lies beyond it cannot be compared",
        "NEWDRV at 3201:0100 with 7 units is added at the head: it links to 0201:0100, which held the "
        "vector before"},
       {"hole", "added"},
       {platform::LinearRange{0x12100, 0x1213F}}},
  };
  return cases;
}

}  // namespace census_test

#endif
