// The chain report: what the census's walk did on one memory, handler by
// handler, for the driver author whose count is not what they expected.
//
// The report is the census's own walk (walk_driver_chain with an observer),
// so it visits, counts and ends exactly where the census does, loop ending
// included.  It streams: nothing is kept per handler, so a chain of any
// length lists in constant memory.  On a chain that loops, the walk's first
// round is not the one that counts; the report therefore walks once without
// a word to learn how the chain ends, then again to list the handlers that
// make the total.  The memory must hold still between the two (an image does).
//
// Text: a line naming the vector and its entry, one line per counted
// handler (position, SSSS:OOOO, linear address in hexadecimal, unit count,
// running total), one line saying how the walk ended, and the total with the
// exit status.  JSON: one object on one line,
//   {"vector": N, "entry": "SSSS:OOOO", "handlers": [{"address": "SSSS:OOOO",
//    "linear": N, "unit_count": N, "total": N}, ...], "end": END,
//    "total": N, "status": N}
// where END is {"reason": "signature", "address": A, "bytes": "<20 hex>"} or
// {"reason": "loop", "address": A, "index": N}.
#ifndef CENSUS_REPORT_CHAIN_REPORT_H
#define CENSUS_REPORT_CHAIN_REPORT_H

#include <stdint.h>
#include <stdio.h>

#include "census/census.h"
#include "census/driver_chain.h"
#include "census/far_ptr.h"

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

// How the walk ended.
struct ChainEnd {
  bool loops = false;
  FarPtr address{0, 0};  // the header without the signature, or the one linked back to
  uint32_t index = 0;    // for a loop: that handler's position in the list
};

namespace detail {

// The first, silent walk: learns only how the chain ends.
struct EndFinder {
  ChainEnd* end;
  void counted(FarPtr, uint8_t, uint16_t) {}
  void second_round() {}
  void ended_at(FarPtr handler) { *end = ChainEnd{false, handler, 0}; }
  void looped_back_to(FarPtr handler, uint32_t index) { *end = ChainEnd{true, handler, index}; }
};

// The listing walk: prints each counted handler of the round that makes the
// total as the walk counts it.
struct HandlerLister {
  FILE* out;
  ReportFormat format;
  bool listing;  // false during a looping chain's first round
  uint32_t position = 0;

  void counted(FarPtr handler, uint8_t units, uint16_t total) {
    if (!listing) return;
    const AddressText address = address_text(handler);
    const unsigned long linear = census::linear_address(handler);
    if (format == ReportFormat::JSON) {
      fprintf(out, "%s{\"address\": \"%s\", \"linear\": %lu, \"unit_count\": %u, \"total\": %u}",
              position == 0 ? "" : ", ", address.text, linear, units, total);
    } else {
      fprintf(out, "%7lu  %s  %06lX  %5u  %5u\n", static_cast<unsigned long>(position), address.text,
              linear, units, total);
    }
    ++position;
  }
  void second_round() { listing = true; }
  void ended_at(FarPtr) {}
  void looped_back_to(FarPtr, uint32_t) {}
};

inline char printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

template <typename Memory>
void write_end(FILE* out, ReportFormat format, const Memory& memory, const ChainEnd& end) {
  const AddressText address = address_text(end.address);
  if (end.loops) {
    if (format == ReportFormat::JSON) {
      fprintf(out, "{\"reason\": \"loop\", \"address\": \"%s\", \"index\": %lu}", address.text,
              static_cast<unsigned long>(end.index));
    } else {
      fprintf(out, "end: the last handler links back to handler %lu at %s (a loop)\n",
              static_cast<unsigned long>(end.index), address.text);
    }
    return;
  }
  uint8_t bytes[census::SIGNATURE_LENGTH];
  memory.read_bytes(census::plus(end.address, census::SIGNATURE_OFFSET), census::SIGNATURE_LENGTH, bytes);
  if (format == ReportFormat::JSON) {
    fprintf(out, "{\"reason\": \"signature\", \"address\": \"%s\", \"bytes\": \"", address.text);
    for (uint8_t byte : bytes) fprintf(out, "%02x", byte);
    fputs("\"}", out);
    return;
  }
  fprintf(out, "end: %s does not carry the signature: ", address.text);
  for (uint8_t byte : bytes) fprintf(out, "%02X ", byte);
  fputc('"', out);
  for (uint8_t byte : bytes) fputc(printable(byte), out);
  fputs("\" is not \"KVR DRIVER\"\n", out);
}

}  // namespace detail

// Writes the report of the walk on vector `number` over `memory`; returns
// the census total.
template <typename Memory>
uint16_t write_chain_report(FILE* out, ReportFormat format, uint16_t number, const Memory& memory) {
  ChainEnd end;
  census::walk_driver_chain(number, memory, detail::EndFinder{&end});

  const FarPtr entry = census::vector_entry_address(number);
  const AddressText entry_text = address_text(entry);
  if (format == ReportFormat::JSON) {
    fprintf(out, "{\"vector\": %u, \"entry\": \"%s\", \"handlers\": [", number, entry_text.text);
  } else {
    fprintf(out, "vector %Xh: entry %s holds %s\n", number, entry_text.text,
            address_text(memory.read_far_ptr(entry)).text);
    fputs("      #  handler    linear  units  total\n", out);
  }

  const uint16_t total = census::walk_driver_chain(number, memory, detail::HandlerLister{out, format, !end.loops});
  const unsigned status = census::census_status(total);

  if (format == ReportFormat::JSON) {
    fputs("], \"end\": ", out);
    detail::write_end(out, format, memory, end);
    fprintf(out, ", \"total\": %u, \"status\": %u}\n", total, status);
  } else {
    detail::write_end(out, format, memory, end);
    fprintf(out, "total %u, exit status %u\n", total, status);
  }
  return total;
}

}  // namespace census_report

#endif
