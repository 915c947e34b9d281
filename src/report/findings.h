// The dangling handler: a header that lies in memory no resident program
// holds.  A program that hooked the vector and ended without unhooking it
// (the classic unload bug) leaves the vector, or a link, pointing into
// memory DOS has taken back: a free block, or the block DOS then gave the
// program that lists or dumps the chain, which has overwritten it with its
// own code.  Such a header gets a finding, which the report turns into a
// warning.
//
// The rule, one for census-report and KVRLIST.COM, decided from the arena
// block whose data hold the header's first byte:
//   - when the report runs on the machine itself (`Lister` known: the
//     emulated KVRLIST's PSP and the top of its block at PSP:0002), a
//     header from its PSP up to that top, or in a block that PSP owns (its
//     environment's), lies in the lister's memory: LISTER, named KVRLIST;
//   - else a free block (owner 0): FREE;
//   - else a block whose owner is named KVRLIST or KVRDUMP (the name the
//     owner column shows): LISTER, under that name;
//   - else, and outside every block or without an arena: no finding.
// None at all for a vector above FFh: its entry lies outside the vector
// table (in DOS's data, or the HMA's), where no program hooks a vector
// through DOS, so a word there that points into freed memory or the
// lister's says nothing of a program that ended without unhooking; the
// listing says so instead.
#ifndef CENSUS_REPORT_FINDINGS_H
#define CENSUS_REPORT_FINDINGS_H

#include <stdint.h>
#include <string.h>

#include "census/far_ptr.h"
#include "report/arena_walk.h"
#include "report/owners.h"

namespace census_report {

// The listing program's own memory, when the report is of the machine it
// runs on: paragraphs `psp` up to `top` (exclusive); unknown for a dump.
struct Lister {
  uint16_t psp = 0;
  uint16_t top = 0;
  bool known() const { return top > psp; }
};

enum class FindingKind : uint8_t { NONE, FREE, LISTER };

// Whether programs hook the vector through DOS (INT 21h 25h): its entry
// lies in the vector table, at 0000:0000-03FFh.
inline bool hooked_through_dos(uint16_t vector) { return vector <= 0xFF; }

// The note that stands where the findings would for any other vector.
constexpr char OUTSIDE_TABLE_NOTE[] =
    "note: no dangling warning: no program hooks an entry past the vector table\n";

constexpr const char* LISTER_NAMES[] = {"KVRLIST", "KVRDUMP"};
constexpr const char* OWN_NAME = "KVRLIST";

struct Finding {
  FindingKind kind = FindingKind::NONE;
  const char* lister = "";  // for LISTER: the lister's name, one of LISTER_NAMES
};

namespace detail {

inline Finding lister_finding(const char* name) { return Finding{FindingKind::LISTER, name}; }

}  // namespace detail

// The finding of a header read at linear `linear` (below 100000h for one
// read wrapped).
template <typename Memory>
Finding finding_at(Owners<Memory>& owners, const Lister& lister, uint32_t linear) {
  const uint32_t paragraph = linear >> 4;
  if (lister.known() && paragraph >= lister.psp && paragraph < lister.top) return detail::lister_finding(OWN_NAME);
  const ArenaBlock* block = owners.block_at_linear(linear);
  if (block == nullptr) return Finding{};
  if (lister.known() && block->owner == lister.psp) return detail::lister_finding(OWN_NAME);
  if (block->owner == FREE_OWNER) return Finding{FindingKind::FREE, ""};
  const Owner owner = owners.owner_named(block->owner);
  if (owner.kind != OwnerKind::PROGRAM) return Finding{};
  for (const char* lister_name : LISTER_NAMES) {
    if (strcmp(owner.name, lister_name) == 0) return detail::lister_finding(lister_name);
  }
  return Finding{};
}

template <typename Memory>
Finding finding_at(Owners<Memory>& owners, const Lister& lister, FarPtr header) {
  return finding_at(owners, lister, census::linear_address(header));
}

}  // namespace census_report

#endif
