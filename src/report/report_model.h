// The chain report's facts, as plain records, and the view they are handed
// to.  Every fact is found once, by the report's walk (report_walk.h), and
// a view prints what it is handed and computes nothing of the chain.  The
// records hold no pointers into the memory, so they can be kept and
// compared (walk_facts.h keeps them for the comparison).
//
// The records, and what each holds:
//   ImageRecord    the image (name, FORMAT, the CPU the dump records), how
//                  the walk read at or past 100000h and why (Beyond1MiB,
//                  A20Evidence), whether the dump shows the upper memory
//                  DOS's block chain leads into (UpperMemoryRecord), and the
//                  vector the dump's own environments name (DumpVector)
//   VectorRecord   the vector, its entry, whether the dump holds it, and the
//                  handler it holds
//   HandlerRecord  one handler, counted or beyond a near miss: its address,
//                  the linear address actually read (below 100000h when the
//                  walk read wrapped, `wrapped` then set), its units, the
//                  running total, its owner there and its finding
//   EndRecord      how a walk ended (signature, loop, not in the dump), the
//                  ending header's address, linear address read, wrapped
//                  mark, owner, finding, ten bytes and near miss
//   BlockRecord    one trusted block of the DOS arena, with its owner
//   ArenaRecord    the arena: found, its first block, how its walk ended
//                  (undamaged, damaged, or at a block the dump does not
//                  hold: ArenaDamage::NOT_IN_DUMP)
//   FindingRecord  a dangling handler: its header in free memory or in the
//                  lister's (findings.h)
//   SummaryRecord  the total, the exit status and the arena
//
// They are handed to a ReportView in this order:
//   begin        the image, when the report is of a named one
//   vector       the vector record
//   handler      each counted handler, in chain order (constant memory: a
//                view that keeps none streams a chain of any length)
//   end          how the walk ended; for a near miss (end.near_miss.found)
//                then beyond_begins, a handler for each handler beyond it
//                (beyond: no running total), and the end of that walk
//                (end.beyond)
//   block, hole  only for a view that wants_memory_map: each trusted block
//                of the DOS arena, and each run of addresses the dump lacks
//   arena_walked the arena's state
//   finding      each handler left dangling: of the counted walk's
//                handlers, then of the header that ends it (each also
//                rides on its HandlerRecord and EndRecord)
//   summary      the total, the exit status and the arena's state
#ifndef CENSUS_REPORT_REPORT_MODEL_H
#define CENSUS_REPORT_REPORT_MODEL_H

#include <stdint.h>

#include "census/driver_chain.h"
#include "census/far_ptr.h"
#include "platform/host/cpu_state.h"
#include "report/arena_walk.h"
#include "report/owners.h"
#include "report/findings.h"

namespace census_report {

using census::FarPtr;

// Which image a report is of: its name as given (`-` for standard input),
// the FORMAT the loader read it as (`raw`, `gzip, ELF64 core`, ...), what the
// dump records of the CPU, and whether it answers at and past 1 MiB with the
// bytes 1 MiB lower (it holds none there).
struct ImageLabel {
  const char* name;
  const char* format;
  platform::CpuState cpu;
  bool wraps_at_1mib;
};

// How the memory answers at and past linear 100000h, and what says so.
enum class A20Evidence : uint8_t {
  NO_BYTES_THERE,   // the dump holds none there (a 1 MiB raw dump, a core without them)
  REPEATS_BOTTOM,   // the dump's FFF0h bytes there equal its first FFF0h (A20 off when taken)
  HELD,             // the dump holds other bytes there: the HMA
};

// The memory DOS's block chain leads into at A0000h-FFFFFh, when the dump
// shows it as nothing but 00h or FFh bytes: as a physical dump of a PC shows
// the upper memory its memory manager maps by paging.  (physical_dump.h)
struct UpperMemoryRecord {
  bool unshown = false;      // the chain leads to such a paragraph
  uint16_t paragraph = 0;    // that paragraph
  uint8_t fill = 0;          // 00h or FFh
  bool walk_read = false;    // the chain's walk read A0000h-FFFFFh
  bool refused() const { return unshown && walk_read; }
};

// The vector named by `KVR DS` in the environment of the program that took
// the dump (KVRDUMP's PSP) or, failing it, of the shell.
struct DumpVector {
  enum Source : uint8_t { NONE, DUMPER, SHELL };
  Source source = NONE;
  uint16_t number = 0;  // when source != NONE and has_number
  bool has_number = false;
};

// The image with what its walk read: whether it reached linear 100000h,
// how the dump answered there and why.
struct ImageRecord {
  enum Beyond1MiB : uint8_t { STAYED_BELOW, WRAPPED, HELD };
  ImageLabel label;
  Beyond1MiB beyond_1mib = STAYED_BELOW;
  A20Evidence a20 = A20Evidence::HELD;  // meaningful when beyond_1mib != STAYED_BELOW
  UpperMemoryRecord upper;
  DumpVector dump_vector;
  uint16_t vector = 0;  // the vector listed
};

struct VectorRecord {
  uint16_t number;
  FarPtr entry;          // the vector entry's address
  bool entry_held;       // false: the dump lacks the entry's bytes
  FarPtr first_handler;  // what the entry holds (when held)
};

// One handler of the walk: counted, or beyond a near miss (no total then).
struct HandlerRecord {
  uint32_t position = 0;  // from 0, in its list
  FarPtr address{0, 0};
  uint32_t linear = 0;  // the linear address read: below 100000h when `wrapped`
  uint8_t units = 0;
  uint16_t total = 0;  // the running total, with this handler's units
  bool beyond = false;
  bool wrapped = false;  // at or past 100000h, read 1 MiB lower (A20 off)
  Owner owner;           // of the memory at `linear`
  Finding finding;       // in free memory, or in the lister's
};

// How a header nearly carries the signature: up to three of its ten bytes
// differ, or the whole signature stands one byte early or late.
struct NearMiss {
  static constexpr uint16_t MOST_DIFFERING = 3;
  bool found = false;
  int8_t shift = 0;  // -1 early, +1 late, 0 for differing bytes
  uint16_t differing = 0;
  uint8_t offset[MOST_DIFFERING] = {};
  uint8_t byte[MOST_DIFFERING] = {};
};

// The signature's byte at header offset `offset` (14 to 23).
inline uint8_t signature_byte(uint8_t offset) {
  return static_cast<uint8_t>(census::DRIVER_SIGNATURE[offset - census::SIGNATURE_OFFSET]);
}

// How a walk ended.
struct EndRecord {
  enum Reason : uint8_t { SIGNATURE, LOOP, NOT_IN_DUMP };
  Reason reason = SIGNATURE;
  FarPtr address{0, 0};  // the header that ends it, the one linked back to, or the one not held
  uint32_t linear = 0;   // of `address`, as read: below 100000h when `wrapped`
  bool wrapped = false;
  Owner owner;           // of the memory at `linear`; `-` for a null link or the vector entry
  Finding finding;       // of the header that ends the counted walk (SIGNATURE only)
  uint32_t index = 0;    // for a loop: that handler's position in the list
  bool vector_entry = false;  // not in the dump: the vector entry itself
  bool beyond = false;        // the end of the walk beyond a near miss
  uint8_t bytes[census::SIGNATURE_LENGTH] = {};  // for SIGNATURE: the header's bytes 14 to 23
  NearMiss near_miss;  // for SIGNATURE, not beyond and no null link
  bool null_link() const { return reason == SIGNATURE && address == census::make_far_ptr(0, 0); }
};

// One trusted block of the DOS arena: its data at [begin, end), linear.
struct BlockRecord {
  uint16_t paragraph;
  uint8_t type;  // 'M' or 'Z'
  uint32_t begin;
  uint32_t end;
  Owner owner;
};

// Linear addresses first..last, both included.
struct LinearSpan {
  uint32_t first;
  uint32_t last;
};

struct ArenaRecord {
  bool found = false;
  uint16_t first = 0;  // the first block's paragraph
  ArenaDamage damage = ArenaDamage::NONE;  // NOT_IN_DUMP: the dump lacks that block's MCB
  uint16_t damaged_block = 0;
};

struct SummaryRecord {
  uint16_t total;  // before the hole, for a walk into one
  bool status_known;  // false for a walk into a hole
  uint8_t status;
  ArenaRecord arena;
};

// A handler left dangling: its header in free memory or in the lister's.
struct FindingRecord {
  FindingKind kind;   // FREE or LISTER
  uint32_t handler;   // its position: a counted handler's, or the ending header's, after theirs
  FarPtr address;
  const char* lister;  // for LISTER: the lister's name (a static text)
};

class ReportView {
 public:
  virtual ~ReportView() = default;
  virtual bool wants_memory_map() const { return false; }
  virtual void begin(const ImageRecord& image) = 0;
  virtual void vector(const VectorRecord& vector) = 0;
  virtual void handler(const HandlerRecord& handler) = 0;
  virtual void end(const EndRecord& end) = 0;
  virtual void beyond_begins() = 0;
  virtual void block(const BlockRecord&) {}
  virtual void hole(const LinearSpan&) {}
  virtual void arena_walked(const ArenaRecord&) {}
  virtual void finding(const FindingRecord&) {}
  virtual void summary(const SummaryRecord& summary) = 0;
};

}  // namespace census_report

#endif
