/*
 * Prints each record as it arrives and stores none of them, so a chain's length costs no memory.
 * The three flags are the only state carried between calls, and they depend on the order of calls
 * given in report_model.h. vector settles whether summary adds the note on missing findings,
 * beyond_begins leaves a line open that the next handler or end must finish, and summary marks the
 * report as written so that the next begin sets itself off.
 */
#include "report/text_view.h"

#include <string.h>

#include <string>

#include "report/address_text.h"
#include "report/quoting.h"
#include "report/text_sentences.h"
#include "report/view_sentences.h"

namespace census_report {

namespace {

// After the owner of a header read 1 MiB lower than its address (A20 off).
constexpr char WRAPPED_MARK[] = " (wrapped)";

// The indent of a folded line's second part, on a line of its own.
constexpr char FOLD_INDENT[] = "     ";

// Tested by ASCII range rather than by locale, so that control bytes from a dump never reach the
// terminal: 41h prints as A, 1Bh as a dot.
char printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

}  // namespace

void TextView::begin(const ImageRecord& image) {
  // The separating empty line is written only here, so a report made through report_chain, which
  // hands over no image record, gets none.
  if (reported_) fputc('\n', out_);
  fputs("image: ", out_);
  write_echoed(out_, image.label.name);
  fprintf(out_, " (%s", image.label.format);
  const platform::CpuState& cpu = image.label.cpu;
  if (cpu.recorded()) {
    // Folded after FORMAT where the CPU would pass column 79.
    size_t width = strlen("image: ") + strlen(" (") + strlen(image.label.format);
    // The name is measured in its escaped form, because an escaped byte takes several columns;
    // counting raw bytes could let the line pass column 79.
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(image.label.name); *at != 0; ++at) {
      EchoEscape escape;
      const char* escaped = echo_escape(*at, escape);
      width += escaped != nullptr ? strlen(escaped) : 1;
    }
    // The closing parenthesis is joined on before measuring, so it counts towards the fit. For a
    // 10-letter name read as `raw`, 22 columns are used and the separator takes 2, which leaves 55
    // for this text.
    const std::string heading = cpu_heading(cpu) + ")";
    const char* text = heading.c_str();
    if (width + strlen("; ") + strlen(text) <= 79) {
      fprintf(out_, "; %s\n", text);
    } else {
      fprintf(out_, ";\n%s%s\n", FOLD_INDENT, text);
    }
  } else {
    fputs(")\n", out_);
  }
  for (const NoteText& note : image_notes(image)) {
    if (note.text[0] != '\0') write_note(out_, note.text);
  }
}

void TextView::vector(const VectorRecord& vector) {
  // The same test by which the walk decides to collect no findings. It is assigned afresh for each
  // vector, so nothing carries over from an earlier report; without a held entry there are no
  // handlers for the note to speak of.
  outside_table_ = vector.entry_held && !hooked_through_dos(vector.number);
  // first_handler means nothing when the entry's bytes are not held, so question marks take its
  // place.
  fprintf(out_, "vector %Xh: entry %s holds %s\n", vector.number, address_text(vector.entry).text,
          vector.entry_held ? address_text(vector.first_handler).text : "????:????");
  fputs("      #  handler    linear  units  total  owner\n", out_);
}

void TextView::handler(const HandlerRecord& handler) {
  // The first handler beyond a near miss ends the heading line left open by beyond_begins; later
  // ones find the flag cleared.
  if (beyond_heading_) {
    fputc('\n', out_);
    beyond_heading_ = false;
  }
  write_handler_columns(out_, handler);
  fprintf(out_, "%s%s\n", owner_text(handler.owner).text, handler.wrapped ? WRAPPED_MARK : "");
}

void TextView::near_miss(const NearMiss& miss) {
  fputs("near miss: ", out_);
  // The signature belongs at byte 14, so a shift of -1 prints byte 13 and +1 prints byte 15. A
  // shifted signature is reported by its place alone, without a list of differing bytes.
  if (miss.shift != 0) {
    fprintf(out_, "the signature stands at byte %d, %s\n", census::SIGNATURE_OFFSET + miss.shift,
            miss.shift < 0 ? "one byte early" : "one byte late");
    return;
  }
  // differing must not exceed MOST_DIFFERING, the length of both arrays. The offsets count from
  // the header's start (14 to 23), as signature_byte expects.
  for (uint16_t i = 0; i < miss.differing; ++i) {
    fprintf(out_, "%sbyte %u is %02X, not %02X", i == 0 ? "" : "; ", miss.offset[i], miss.byte[i],
            signature_byte(miss.offset[i]));
  }
  fputc('\n', out_);
}

// The ten bytes, hex and text, on a line of their own, so that the end line
// fits the screen.
void TextView::signature_end(const EndRecord& end) {
  // Tested first, because a null link is a plain end of the chain: no owner, bytes or near miss
  // are shown for it.
  if (end.null_link()) {
    fputs("a null link, 0000:0000, ends the chain\n", out_);
    return;
  }
  // Beyond a near miss, a wrapped header's line folds before its reason,
  // which would pass column 79 behind the longest owner.
  fprintf(out_, "%s (owner %s%s)%s does not carry the signature:\n%s", address_text(end.address).text,
          owner_text(end.owner).text, end.wrapped ? ", wrapped" : "", end.beyond && end.wrapped ? "\n   " : "",
          FOLD_INDENT);
  for (uint8_t byte : end.bytes) fprintf(out_, "%02X ", byte);
  fputc('"', out_);
  for (uint8_t byte : end.bytes) fputc(printable(byte), out_);
  fprintf(out_, "\" is not \"%s\"\n", census::DRIVER_SIGNATURE);
  if (end.near_miss.found) near_miss(end.near_miss);
}

void TextView::end(const EndRecord& end) {
  // The flag still set means no handler came after the heading, so the open line is finished with
  // `none` before this walk's own end is written.
  if (beyond_heading_) {
    fputs(" none\n", out_);
    beyond_heading_ = false;
  }
  fputs(end.beyond ? "beyond end: " : "end: ", out_);
  const AddressText address = address_text(end.address);
  switch (end.reason) {
    case EndRecord::SIGNATURE:
      signature_end(end);
      return;
    // address and index describe the handler linked back to, not the last one. Positions count
    // from 0, so a link back to the second handler prints 1.
    case EndRecord::LOOP:
      fprintf(out_, "the last handler links back to handler %lu at %s (a loop)\n",
              static_cast<unsigned long>(end.index), address.text);
      return;
    // The linear address is the one read: for FFFF:0010 on a walk that wraps it is 000000, not
    // 100000.
    case EndRecord::NOT_IN_DUMP:
      fprintf(out_, "the dump does not hold the %s at %s (linear %06lX)\n", end.vector_entry ? "vector entry" : "header",
              address.text, static_cast<unsigned long>(end.linear));
      return;
  }
}

void TextView::beyond_begins() {
  // No newline yet: handler or end completes this line, depending on whether the link leads to a
  // handler.
  fputs("beyond it, not counted:", out_);
  beyond_heading_ = true;
}

void TextView::arena_walked(const ArenaRecord& arena) {
  // An undamaged arena prints nothing. NOT_IN_DUMP has to be split off before the general case,
  // since damage_text has no words for it and would call the block neither M nor Z.
  if (!arena.found) {
    fputs("arena: none found\n", out_);
  } else if (arena.damage == ArenaDamage::NOT_IN_DUMP) {
    fprintf(out_, "arena: the dump does not hold the block at %04Xh\n", arena.damaged_block);
  } else if (arena.damage != ArenaDamage::NONE) {
    fprintf(out_, "arena: damaged at %04Xh (%s)\n", arena.damaged_block, damage_text(arena.damage));
  }
}

// Folded within 79 columns, whatever the handler's number.
void TextView::finding(const FindingRecord& finding) {
  fprintf(out_, "warning: handler %lu at %s lies in ", static_cast<unsigned long>(finding.handler),
          address_text(finding.address).text);
  // lister is read only in the other branch, as the record fills it for LISTER alone.
  if (finding.kind == FindingKind::FREE) {
    fputs("free memory:\n", out_);
  } else {
    fprintf(out_, "the memory DOS gave %s\n  when it started:\n", finding.lister);
  }
  fprintf(out_, "  %s\n", UNLOAD_CAUSE);
  for (const char* line : UNLOAD_ADVICE) fprintf(out_, "  %s\n", line);
}

void TextView::summary(const SummaryRecord& summary) {
  // Explains why no warnings precede the total: for such a vector the walk looked for no findings.
  if (outside_table_) fputs(OUTSIDE_TABLE_NOTE, out_);
  // After a hole the total covers only the handlers before it, so no exit status can be given.
  if (summary.status_known) {
    fprintf(out_, "total %u, exit status %u\n", summary.total, summary.status);
  } else {
    fprintf(out_, "total %u before the hole, exit status unknown\n", summary.total);
  }
  reported_ = true;
}

}  // namespace census_report
