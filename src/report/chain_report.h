// The chain report: what the census's walk did on one memory, handler by
// handler, for the driver author whose count is not what they expected.
// KVRLIST.COM writes the same text on the DOS machine itself, from the
// vector line on, line for line.
//
// The report is the census's own walk (walk_chain_from with an observer,
// from the handler the vector entry holds), so it visits, counts and ends
// exactly where the census does, loop ending included.  It streams: nothing
// is kept per handler, so a chain of any length lists in constant memory.
// On a chain that loops, the walk's first round is not the one that counts;
// the report therefore walks once without a word to learn how the chain
// ends, then again to list the handlers that make the total.  The memory
// must hold still between the two (an image does).
//
// Text:
//   vector 66h: entry 0000:0198 holds 1A2B:0100
//         #  handler    linear  units  total  owner
//         0  1A2B:0100  01A3B0    200    200  ALPHA
//   end: ...                       how the walk ended (see write_end)
//   near miss: ...                 only when the ending header nearly carries
//   beyond it, not counted:        the signature: what its link leads to,
//         0  2000:0010  020010      4      -  GAMMA
//   beyond end: ...                walked as the census walks
//   arena: damaged at 1234h (...)  only when the DOS arena is damaged or absent
//   total 200, exit status 200
// The owner is the program or CONFIG.SYS driver whose DOS memory holds the
// header, or what else holds it (dos_arena.h: OwnerKind); `-` outside every
// block.  KIND is owner_kind_name's.
//
// JSON, one object on one line:
//   {"vector": N, "entry": "SSSS:OOOO", "handlers": [{"address": "SSSS:OOOO",
//    "linear": N, "unit_count": N, "total": N, "owner": "NAME" | null,
//    "owner_kind": KIND}, ...],
//    "end": END, "total": N, "status": N | null, "arena": ARENA}
// END is {"reason": "signature", "address": A, "bytes": "<20 hex>",
//   "null_link": B, "near_miss": null | {"differs": [{"offset": N, "byte": N,
//   "signature": N}, ...], "shift": -1 | 0 | 1}, "beyond": null |
//   {"handlers": [{"address", "linear", "unit_count", "owner", "owner_kind"}, ...], "end":
//   END without near_miss and beyond}},
// or {"reason": "loop", "address": A, "index": N},
// or {"reason": "not_in_dump", "address": A, "linear": N} (then status null);
// ARENA is null when no arena is found, else {"first": "PPPP", "damaged":
// null | {"block": "PPPP", "reason": "not_a_block" | "size"}}.
//
// A memory that may lack bytes (a dump with holes) says so with
// holds(FarPtr, uint16_t length); the report then ends at the first visited
// header whose signature test (byte by byte in the walk's order, up to the
// first byte that differs) or, for a signed header, whose count or link
// reads a byte the dump does not hold, and lists only the handlers before
// it: where the census's walk reads a hole, and nowhere else.
#ifndef CENSUS_REPORT_CHAIN_REPORT_H
#define CENSUS_REPORT_CHAIN_REPORT_H

#include <stdint.h>
#include <stdio.h>

#include "census/census.h"
#include "census/driver_chain.h"
#include "census/far_ptr.h"
#include "platform/host/cpu_state.h"
#include "report/dos_arena.h"
#include "report/quoting.h"

namespace census_report {

using census::FarPtr;

enum class ReportFormat { TEXT, JSON };

// SSSS:OOOO, upper-case hexadecimal.
struct AddressText {
  char text[10];
};
inline AddressText address_text(FarPtr at) {
  AddressText out;
  snprintf(out.text, sizeof out.text, "%04X:%04X", at.segment, at.offset);
  return out;
}

// How a walk ended.
struct ChainEnd {
  enum Reason : uint8_t { SIGNATURE, LOOP, NOT_IN_DUMP };
  Reason reason = SIGNATURE;
  FarPtr address{0, 0};       // the header that ends it, the one linked back to, or the one not held
  uint32_t index = 0;         // for a loop: that handler's position in the list
  bool vector_entry = false;  // not in the dump: the vector entry itself
  uint32_t held = 0;        // the first round's handlers before a header not held
  uint16_t held_total = 0;  // and their total
  bool null_link() const { return reason == SIGNATURE && address == census::make_far_ptr(0, 0); }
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

namespace detail {

template <typename Memory, typename = void>
struct has_held_map {
  static constexpr bool value = false;
};
template <typename Memory>
struct has_held_map<Memory, decltype(void(census::detail::declared_value<const Memory&>().holds(FarPtr{0, 0}, 0)))> {
  static constexpr bool value = true;
};

// Whether the memory holds the `length` bytes from `at`; a memory without a
// held map holds everything.
template <typename Memory>
bool holds(const Memory& memory, FarPtr at, uint16_t length) {
  if constexpr (has_held_map<Memory>::value) {
    return memory.holds(at, length);
  } else {
    (void)memory, (void)at, (void)length;
    return true;
  }
}

constexpr uint16_t FAR_PTR_LENGTH = 4;  // a link, or the vector entry

template <typename Memory>
bool holds_signature(const Memory& memory, FarPtr handler) {
  return holds(memory, census::plus(handler, census::SIGNATURE_OFFSET), census::SIGNATURE_LENGTH);
}
template <typename Memory>
bool holds_link(const Memory& memory, FarPtr handler) {
  return holds(memory, census::plus(handler, census::LINK_OFFSET), FAR_PTR_LENGTH);
}
// The walk's signature test at `handler` reads only bytes the dump holds: it
// compares byte by byte in order and stops at the first that differs, so a
// held byte that differs ends it before any byte the dump lacks.
template <typename Memory>
bool signature_test_held(const Memory& memory, FarPtr handler) {
  const FarPtr signature = census::plus(handler, census::SIGNATURE_OFFSET);
  for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
    const FarPtr at = census::plus(signature, i);
    if (!holds(memory, at, 1)) return false;
    if (memory.read_byte(at) != static_cast<uint8_t>(census::DRIVER_SIGNATURE[i])) return true;
  }
  return true;
}
template <typename Memory>
bool holds_signed_header(const Memory& memory, FarPtr handler) {
  return holds_signature(memory, handler) && holds(memory, census::plus(handler, census::COUNT_OFFSET), 1) &&
         holds_link(memory, handler);
}

// The first, silent walk: learns only how the chain ends, and where the
// first round meets a header the dump does not hold.
template <typename Memory>
struct EndFinder {
  const Memory* memory;
  ChainEnd* end;
  bool* in_second_round;

  void counted(FarPtr handler, uint8_t, uint16_t total) {
    if (end->reason == ChainEnd::NOT_IN_DUMP || *in_second_round) return;
    if (!holds_signed_header(*memory, handler)) {
      end->reason = ChainEnd::NOT_IN_DUMP;
      end->address = handler;
      return;
    }
    ++end->held;
    end->held_total = total;
  }
  void second_round() { *in_second_round = true; }
  void ended_at(FarPtr handler) {
    if (end->reason == ChainEnd::NOT_IN_DUMP) return;
    end->reason = signature_test_held(*memory, handler) ? ChainEnd::SIGNATURE : ChainEnd::NOT_IN_DUMP;
    end->address = handler;
  }
  void looped_back_to(FarPtr handler, uint32_t index) {
    if (end->reason == ChainEnd::NOT_IN_DUMP) return;
    end->reason = ChainEnd::LOOP;
    end->address = handler;
    end->index = index;
  }
};

template <typename Memory>
ChainEnd find_end(const Memory& memory, FarPtr first_handler) {
  ChainEnd end;
  bool in_second_round = false;
  census::walk_chain_from(first_handler, memory, EndFinder<Memory>{&memory, &end, &in_second_round});
  return end;
}

// The report's place to write, its format, and the arena its owners come
// from.
template <typename Memory>
struct ReportContext {
  FILE* out;
  ReportFormat format;
  const Memory& memory;
  Arena arena;
  Owners<Memory>* owners;
};

// The owner's text, or in JSON "owner" (null outside every block) and
// "owner_kind".
template <typename Memory>
void write_owner(const ReportContext<Memory>& report, FarPtr handler) {
  const Owner owner = report.owners->of(handler);
  if (report.format == ReportFormat::TEXT) {
    fputs(owner_text(owner).text, report.out);
    return;
  }
  fputs("\"owner\": ", report.out);
  if (owner.kind == OwnerKind::OUTSIDE) {
    fputs("null", report.out);
  } else {
    write_json_string(report.out, owner.name);
  }
  fprintf(report.out, ", \"owner_kind\": \"%s\"", owner_kind_name(owner.kind));
}

// The listing walk: prints each handler of the round that makes the total
// as the walk counts it; for a walk into a hole, the handlers of the first
// round before the hole.  A list beyond a near miss has no running total.
template <typename Memory>
struct HandlerLister {
  const ReportContext<Memory>* report;
  const ChainEnd* end;
  bool beyond;
  bool listing;  // false during a looping chain's first round
  uint32_t position = 0;

  void counted(FarPtr handler, uint8_t units, uint16_t total) {
    if (!listing) return;
    if (end->reason == ChainEnd::NOT_IN_DUMP && position == end->held) {
      listing = false;
      return;
    }
    FILE* out = report->out;
    const AddressText address = address_text(handler);
    const unsigned long linear = census::linear_address(handler);
    if (report->format == ReportFormat::JSON) {
      fprintf(out, "%s{\"address\": \"%s\", \"linear\": %lu, \"unit_count\": %u, ", position == 0 ? "" : ", ",
              address.text, linear, units);
      if (!beyond) fprintf(out, "\"total\": %u, ", total);
      write_owner(*report, handler);
      fputc('}', out);
    } else {
      fprintf(out, "%7lu  %s  %06lX  %5u  ", static_cast<unsigned long>(position), address.text, linear, units);
      if (beyond) {
        fputs("    -  ", out);
      } else {
        fprintf(out, "%5u  ", total);
      }
      write_owner(*report, handler);
      fputc('\n', out);
    }
    ++position;
  }
  void second_round() {
    if (end->reason == ChainEnd::LOOP) listing = true;
  }
  void ended_at(FarPtr) {}
  void looped_back_to(FarPtr, uint32_t) {}
};

// Lists the handlers of the walk from `first_handler` that ends as `end`
// says; returns the walk's total (before the hole, for one into a hole).
template <typename Memory>
uint16_t list_handlers(const ReportContext<Memory>& report, FarPtr first_handler, const ChainEnd& end, bool beyond) {
  const uint16_t total = census::walk_chain_from(
      first_handler, report.memory, HandlerLister<Memory>{&report, &end, beyond, end.reason != ChainEnd::LOOP});
  return end.reason == ChainEnd::NOT_IN_DUMP ? end.held_total : total;
}

inline char printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

template <typename Memory>
bool signature_at(const Memory& memory, FarPtr header, uint16_t offset) {
  for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
    if (memory.read_byte(census::plus(header, static_cast<uint16_t>(offset + i))) !=
        static_cast<uint8_t>(census::DRIVER_SIGNATURE[i])) {
      return false;
    }
  }
  return true;
}

// Checked in this order: bytes that differ, the signature one byte early,
// one byte late.
template <typename Memory>
NearMiss near_miss_at(const Memory& memory, FarPtr header) {
  NearMiss miss;
  uint16_t differing = 0;
  for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
    const uint16_t offset = static_cast<uint16_t>(census::SIGNATURE_OFFSET + i);
    const uint8_t byte = memory.read_byte(census::plus(header, offset));
    if (byte == static_cast<uint8_t>(census::DRIVER_SIGNATURE[i])) continue;
    if (differing < NearMiss::MOST_DIFFERING) {
      miss.offset[differing] = static_cast<uint8_t>(offset);
      miss.byte[differing] = byte;
    }
    ++differing;
  }
  if (differing <= NearMiss::MOST_DIFFERING) {
    miss.found = true;
    miss.differing = differing;
  } else if (signature_at(memory, header, census::SIGNATURE_OFFSET - 1)) {
    miss.found = true;
    miss.shift = -1;
  } else if (signature_at(memory, header, census::SIGNATURE_OFFSET + 1)) {
    miss.found = true;
    miss.shift = 1;
  }
  return miss;
}

inline uint8_t signature_byte(uint8_t offset) {
  return static_cast<uint8_t>(census::DRIVER_SIGNATURE[offset - census::SIGNATURE_OFFSET]);
}

template <typename Memory>
void write_near_miss(const ReportContext<Memory>& report, const NearMiss& miss) {
  FILE* out = report.out;
  if (report.format == ReportFormat::JSON) {
    fputs("{\"differs\": [", out);
    for (uint16_t i = 0; i < miss.differing; ++i) {
      fprintf(out, "%s{\"offset\": %u, \"byte\": %u, \"signature\": %u}", i == 0 ? "" : ", ", miss.offset[i],
              miss.byte[i], signature_byte(miss.offset[i]));
    }
    fprintf(out, "], \"shift\": %d}", miss.shift);
    return;
  }
  fputs("near miss: ", out);
  if (miss.shift != 0) {
    fprintf(out, "the signature stands at byte %d, %s\n", census::SIGNATURE_OFFSET + miss.shift,
            miss.shift < 0 ? "one byte early" : "one byte late");
    return;
  }
  for (uint16_t i = 0; i < miss.differing; ++i) {
    fprintf(out, "%sbyte %u is %02X, not %02X", i == 0 ? "" : "; ", miss.offset[i], miss.byte[i],
            signature_byte(miss.offset[i]));
  }
  fputc('\n', out);
}

template <typename Memory>
void write_end(const ReportContext<Memory>& report, const ChainEnd& end, bool beyond);

// What lies beyond a near miss: the handlers its link leads to, walked as
// the census walks, then how that walk ends.
template <typename Memory>
void write_beyond(const ReportContext<Memory>& report, FarPtr near_miss) {
  FILE* out = report.out;
  const bool json = report.format == ReportFormat::JSON;
  fputs(json ? "{\"handlers\": [" : "beyond it, not counted:\n", out);
  ChainEnd end;
  if (holds_link(report.memory, near_miss)) {
    const FarPtr first = report.memory.read_far_ptr(census::plus(near_miss, census::LINK_OFFSET));
    end = find_end(report.memory, first);
    list_handlers(report, first, end, true);
  } else {
    end.reason = ChainEnd::NOT_IN_DUMP;
    end.address = near_miss;
  }
  if (json) fputs("], \"end\": ", out);
  write_end(report, end, true);
  if (json) fputc('}', out);
}

template <typename Memory>
void write_signature_end(const ReportContext<Memory>& report, const ChainEnd& end, bool beyond) {
  FILE* out = report.out;
  const bool json = report.format == ReportFormat::JSON;
  const AddressText address = address_text(end.address);
  uint8_t bytes[census::SIGNATURE_LENGTH];
  for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) {
    bytes[i] = report.memory.read_byte(census::plus(end.address, static_cast<uint16_t>(census::SIGNATURE_OFFSET + i)));
  }
  const NearMiss miss = beyond || end.null_link() ? NearMiss{} : near_miss_at(report.memory, end.address);
  if (json) {
    fprintf(out, "{\"reason\": \"signature\", \"address\": \"%s\", \"bytes\": \"", address.text);
    for (uint8_t byte : bytes) fprintf(out, "%02x", byte);
    fprintf(out, "\", \"null_link\": %s", end.null_link() ? "true" : "false");
    if (!beyond) {
      fputs(", \"near_miss\": ", out);
      if (miss.found) {
        write_near_miss(report, miss);
      } else {
        fputs("null", out);
      }
      fputs(", \"beyond\": ", out);
      if (miss.found) {
        write_beyond(report, end.address);
      } else {
        fputs("null", out);
      }
    }
    fputc('}', out);
    return;
  }
  if (end.null_link()) {
    fputs("a null link, 0000:0000, ends the chain\n", out);
    return;
  }
  fprintf(out, "%s does not carry the signature: ", address.text);
  for (uint8_t byte : bytes) fprintf(out, "%02X ", byte);
  fputc('"', out);
  for (uint8_t byte : bytes) fputc(printable(byte), out);
  fprintf(out, "\" is not \"%s\"\n", census::DRIVER_SIGNATURE);
  if (miss.found) {
    write_near_miss(report, miss);
    write_beyond(report, end.address);
  }
}

// One end: a signature missing (a null link among them, and a near miss
// with what lies beyond it), a loop, or a header the dump does not hold.
// Beyond a near miss the same texts follow "beyond end: ".
template <typename Memory>
void write_end(const ReportContext<Memory>& report, const ChainEnd& end, bool beyond) {
  FILE* out = report.out;
  const bool json = report.format == ReportFormat::JSON;
  const AddressText address = address_text(end.address);
  if (!json) fputs(beyond ? "beyond end: " : "end: ", out);
  switch (end.reason) {
    case ChainEnd::SIGNATURE:
      write_signature_end(report, end, beyond);
      return;
    case ChainEnd::LOOP:
      if (json) {
        fprintf(out, "{\"reason\": \"loop\", \"address\": \"%s\", \"index\": %lu}", address.text,
                static_cast<unsigned long>(end.index));
      } else {
        fprintf(out, "the last handler links back to handler %lu at %s (a loop)\n",
                static_cast<unsigned long>(end.index), address.text);
      }
      return;
    case ChainEnd::NOT_IN_DUMP: {
      const unsigned long linear = census::linear_address(end.address);
      if (json) {
        fprintf(out, "{\"reason\": \"not_in_dump\", \"address\": \"%s\", \"linear\": %lu}", address.text, linear);
      } else {
        fprintf(out, "the dump does not hold the %s at %s (linear %06lX)\n",
                end.vector_entry ? "vector entry" : "header", address.text, linear);
      }
      return;
    }
  }
}

inline const char* damage_text(ArenaDamage damage, ReportFormat format) {
  if (format == ReportFormat::JSON) return damage == ArenaDamage::SIZE ? "size" : "not_a_block";
  return damage == ArenaDamage::SIZE ? "its size runs past FFFFh" : "not an M or Z block";
}

template <typename Memory>
void write_arena(const ReportContext<Memory>& report) {
  FILE* out = report.out;
  const bool json = report.format == ReportFormat::JSON;
  if (!report.arena.found) {
    fputs(json ? "null" : "arena: none found\n", out);
    return;
  }
  const ArenaEnd arena_end = walk_arena(report.memory, report.arena, [](const ArenaBlock&) { return false; });
  if (json) {
    fprintf(out, "{\"first\": \"%04X\", \"damaged\": ", report.arena.first);
    if (arena_end.damage == ArenaDamage::NONE) {
      fputs("null}", out);
    } else {
      fprintf(out, "{\"block\": \"%04X\", \"reason\": \"%s\"}}", arena_end.block,
              damage_text(arena_end.damage, report.format));
    }
  } else if (arena_end.damage != ArenaDamage::NONE) {
    fprintf(out, "arena: damaged at %04Xh (%s)\n", arena_end.block, damage_text(arena_end.damage, report.format));
  }
}

template <typename Memory>
uint16_t write_report(FILE* out, ReportFormat format, uint16_t number, const Memory& memory, const Arena& arena) {
  Owners<Memory> owners(memory, arena);
  const ReportContext<Memory> report{out, format, memory, arena, &owners};
  const bool json = format == ReportFormat::JSON;
  const FarPtr entry = census::vector_entry_address(number);
  const AddressText entry_text = address_text(entry);

  ChainEnd end;
  FarPtr first_handler{0, 0};
  if (holds(memory, entry, FAR_PTR_LENGTH)) {
    first_handler = memory.read_far_ptr(entry);
    end = find_end(memory, first_handler);
  } else {
    end.reason = ChainEnd::NOT_IN_DUMP;
    end.address = entry;
    end.vector_entry = true;
  }

  if (json) {
    fprintf(out, "\"vector\": %u, \"entry\": \"%s\", \"handlers\": [", number, entry_text.text);
  } else {
    fprintf(out, "vector %Xh: entry %s holds %s\n", number, entry_text.text,
            end.vector_entry ? "????:????" : address_text(first_handler).text);
    fputs("      #  handler    linear  units  total  owner\n", out);
  }

  const uint16_t total = end.vector_entry ? 0 : list_handlers(report, first_handler, end, false);
  const bool status_known = end.reason != ChainEnd::NOT_IN_DUMP;
  const unsigned status = census::census_status(total);

  if (json) {
    fputs("], \"end\": ", out);
    write_end(report, end, false);
    fprintf(out, ", \"total\": %u, \"status\": ", total);
    if (status_known) {
      fprintf(out, "%u", status);
    } else {
      fputs("null", out);
    }
    fputs(", \"arena\": ", out);
    write_arena(report);
    fputs("}\n", out);
  } else {
    write_end(report, end, false);
    write_arena(report);
    if (status_known) {
      fprintf(out, "total %u, exit status %u\n", total, status);
    } else {
      fprintf(out, "total %u before the hole, exit status unknown\n", total);
    }
  }
  return total;
}

// The report with the arena found in the memory.
template <typename Memory>
uint16_t write_report(FILE* out, ReportFormat format, uint16_t number, const Memory& memory) {
  return write_report(out, format, number, memory, find_arena(memory));
}

}  // namespace detail

// Writes the report of the walk on vector `number` over `memory`, from the
// vector line on (JSON: the whole object); returns the census total, or the
// total before the hole for a walk into one.
template <typename Memory>
uint16_t write_chain_report(FILE* out, ReportFormat format, uint16_t number, const Memory& memory) {
  if (format == ReportFormat::JSON) fputc('{', out);
  return detail::write_report(out, format, number, memory);
}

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

namespace detail {

// Whether the report's reads reach linear 100000h or above: learnt from a
// report written where nobody reads it, so that the heading can say it
// before the walk is shown.
template <typename Memory>
bool report_reads_beyond_1mib(ReportFormat format, uint16_t number, const Memory& memory, const Arena& arena) {
  FILE* nowhere = fopen("/dev/null", "w");
  if (nowhere != nullptr) {
    write_report(nowhere, format, number, memory, arena);
    fclose(nowhere);
  }
  return memory.read_beyond_1mib();
}

}  // namespace detail

// The report headed by the image it is of: an `image: NAME (FORMAT)` line
// (`; CPU in MODE, paging on|off` after FORMAT where the dump records it),
// then a `note:` line when the walk read at or past 100000h, before the
// vector line; or "image", "format", "cpu" (null, or {"mode": "real" |
// "v86" | "protected", "paging": BOOL}) and "beyond_1mib" (null, "wrapped"
// or "held") as the JSON object's first members.
template <typename Memory>
uint16_t write_image_report(FILE* out, ReportFormat format, uint16_t number, const Memory& memory,
                            const ImageLabel& image) {
  const Arena arena = find_arena(memory);  // once: the search reads the whole megabyte
  const bool beyond = detail::report_reads_beyond_1mib(format, number, memory, arena);
  if (format == ReportFormat::JSON) {
    fputs("{\"image\": ", out);
    write_json_string(out, image.name);
    fputs(", \"format\": ", out);
    write_json_string(out, image.format);
    if (image.cpu.recorded()) {
      fprintf(out, ", \"cpu\": {\"mode\": \"%s\", \"paging\": %s}", image.cpu.mode_key(),
              image.cpu.paging ? "true" : "false");
    } else {
      fputs(", \"cpu\": null", out);
    }
    fprintf(out, ", \"beyond_1mib\": %s, ", !beyond ? "null" : image.wraps_at_1mib ? "\"wrapped\"" : "\"held\"");
  } else {
    fputs("image: ", out);
    write_echoed(out, image.name);
    fprintf(out, " (%s", image.format);
    if (image.cpu.recorded()) {
      fprintf(out, "; CPU in %s, paging %s", image.cpu.mode_text(), image.cpu.paging ? "on" : "off");
    }
    fputs(")\n", out);
    if (beyond && image.wraps_at_1mib) {
      fputs("note: the walk read at or past 100000h, which the dump does not hold: read as an 8086 reads it, "
            "wrapped to 1 MiB lower (A20 off)\n",
            out);
    } else if (beyond) {
      fputs("note: the walk read at or past 100000h from the dump: what DOS saw only if A20 was on when the dump "
            "was taken\n",
            out);
    }
  }
  return detail::write_report(out, format, number, memory, arena);
}

}  // namespace census_report

#endif
