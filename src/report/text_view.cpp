#include "report/text_view.h"

#include <string.h>

#include <string>

#include "report/address_text.h"
#include "report/quoting.h"
#include "report/view_sentences.h"

namespace census_report {

namespace {

// After the owner of a header read 1 MiB lower than its address (A20 off).
constexpr char WRAPPED_MARK[] = " (wrapped)";

// The indent of a folded line's second part, on a line of its own.
constexpr char FOLD_INDENT[] = "     ";

char printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

}  // namespace

const char* damage_text(ArenaDamage damage) {
  return damage == ArenaDamage::SIZE ? "its size runs past FFFFh" : "not an M or Z block";
}

namespace {

}  // namespace

// A note folded within 79 columns at its spaces, each line after the first
// indented under the text.
void write_note(FILE* out, const char* text) {
  constexpr size_t WIDTH = 79;
  constexpr char HEAD[] = "note: ";
  constexpr size_t INDENT = sizeof HEAD - 1;
  fputs(HEAD, out);
  size_t column = INDENT;
  const char* word = text;
  while (*word != '\0') {
    const char* space = strchr(word, ' ');
    const size_t length = space != nullptr ? static_cast<size_t>(space - word) : strlen(word);
    if (column > INDENT && column + 1 + length > WIDTH) {
      fprintf(out, "\n%*s", static_cast<int>(INDENT), "");
      column = INDENT;
    } else if (column > INDENT) {
      fputc(' ', out);
      ++column;
    }
    fwrite(word, 1, length, out);
    column += length;
    word += length;
    while (*word == ' ') ++word;
  }
  fputc('\n', out);
}

void TextView::begin(const ImageRecord& image) {
  if (reported_) fputc('\n', out_);
  fputs("image: ", out_);
  write_echoed(out_, image.label.name);
  fprintf(out_, " (%s", image.label.format);
  const platform::CpuState& cpu = image.label.cpu;
  if (cpu.recorded()) {
    // Folded after FORMAT where the CPU would pass column 79.
    size_t width = strlen("image: ") + strlen(" (") + strlen(image.label.format);
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(image.label.name); *at != 0; ++at) {
      EchoEscape escape;
      const char* escaped = echo_escape(*at, escape);
      width += escaped != nullptr ? strlen(escaped) : 1;
    }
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

NoteList image_notes(const ImageRecord& image) {
  NoteList notes{};
  size_t count = 0;
  if (const char* note = beyond_1mib_note(image.beyond_1mib, image.a20)) {
    snprintf(notes[count++].text, sizeof notes[0].text, "%s", note);
  }
  if (image.upper.unshown) {
    snprintf(notes[count++].text, sizeof notes[0].text,
             "DOS's blocks go on at %04Xh, which the dump shows as all %02Xh: a physical dump of a PC whose memory "
             "manager maps upper memory by paging (take it by linear address: QEMU's memsave 0 0x110000 FILE, or "
             "dump-guest-memory -p). The walk stayed below A0000h, so its count stands",
             image.upper.paragraph, image.upper.fill);
  }
  const DumpVector& dump = image.dump_vector;
  if (dump.source != DumpVector::NONE && dump.has_number && dump.number != image.vector) {
    snprintf(notes[count++].text, sizeof notes[0].text,
             "the environment of %s in the dump sets KVR DS=%X, so its census counted vector %Xh, not %Xh; "
             "list that one with --vector %X",
             dump.source == DumpVector::DUMPER ? "KVRDUMP" : "the shell", dump.number, dump.number, image.vector,
             dump.number);
  }
  return notes;
}

const char* beyond_1mib_note(ImageRecord::Beyond1MiB beyond, A20Evidence a20) {
  switch (beyond) {
    case ImageRecord::WRAPPED:
      switch (a20) {
        case A20Evidence::REPEATS_BOTTOM:
          return "the walk read at or past 100000h, where the dump's 64 KiB repeat its first: taken with A20 off, so "
                 "read as an 8086 reads it, wrapped to 1 MiB lower";
        default:
          return "the walk read at or past 100000h, which the dump does not hold: read as an 8086 reads it, "
                 "wrapped to 1 MiB lower (A20 off)";
      }
    case ImageRecord::HELD:
      return "the walk read at or past 100000h from the dump: what DOS saw only if A20 was on when the dump was taken";
    case ImageRecord::STAYED_BELOW:
      break;
  }
  return nullptr;
}

void TextView::vector(const VectorRecord& vector) {
  outside_table_ = vector.entry_held && !hooked_through_dos(vector.number);
  fprintf(out_, "vector %Xh: entry %s holds %s\n", vector.number, address_text(vector.entry).text,
          vector.entry_held ? address_text(vector.first_handler).text : "????:????");
  fputs("      #  handler    linear  units  total  owner\n", out_);
}

void TextView::handler(const HandlerRecord& handler) {
  if (beyond_heading_) {
    fputc('\n', out_);
    beyond_heading_ = false;
  }
  write_handler_columns(out_, handler);
  fprintf(out_, "%s%s\n", owner_text(handler.owner).text, handler.wrapped ? WRAPPED_MARK : "");
}

void write_handler_columns(FILE* out, const HandlerRecord& handler) {
  fprintf(out, "%7lu  %s  %06lX  %5u  ", static_cast<unsigned long>(handler.position),
          address_text(handler.address).text, static_cast<unsigned long>(handler.linear), handler.units);
  if (handler.beyond) {
    fputs("    -  ", out);
  } else {
    fprintf(out, "%5u  ", handler.total);
  }
}

void TextView::near_miss(const NearMiss& miss) {
  fputs("near miss: ", out_);
  if (miss.shift != 0) {
    fprintf(out_, "the signature stands at byte %d, %s\n", census::SIGNATURE_OFFSET + miss.shift,
            miss.shift < 0 ? "one byte early" : "one byte late");
    return;
  }
  for (uint16_t i = 0; i < miss.differing; ++i) {
    fprintf(out_, "%sbyte %u is %02X, not %02X", i == 0 ? "" : "; ", miss.offset[i], miss.byte[i],
            signature_byte(miss.offset[i]));
  }
  fputc('\n', out_);
}

// The ten bytes, hex and text, on a line of their own, so that the end line
// fits the screen.
void TextView::signature_end(const EndRecord& end) {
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
    case EndRecord::LOOP:
      fprintf(out_, "the last handler links back to handler %lu at %s (a loop)\n",
              static_cast<unsigned long>(end.index), address.text);
      return;
    case EndRecord::NOT_IN_DUMP:
      fprintf(out_, "the dump does not hold the %s at %s (linear %06lX)\n", end.vector_entry ? "vector entry" : "header",
              address.text, static_cast<unsigned long>(end.linear));
      return;
  }
}

void TextView::beyond_begins() {
  fputs("beyond it, not counted:", out_);
  beyond_heading_ = true;
}

void TextView::arena_walked(const ArenaRecord& arena) {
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
  if (finding.kind == FindingKind::FREE) {
    fputs("free memory:\n", out_);
  } else {
    fprintf(out_, "the memory DOS gave %s\n  when it started:\n", finding.lister);
  }
  fprintf(out_, "  %s\n", UNLOAD_CAUSE);
  for (const char* line : UNLOAD_ADVICE) fprintf(out_, "  %s\n", line);
}

void TextView::summary(const SummaryRecord& summary) {
  if (outside_table_) fputs(OUTSIDE_TABLE_NOTE, out_);
  if (summary.status_known) {
    fprintf(out_, "total %u, exit status %u\n", summary.total, summary.status);
  } else {
    fprintf(out_, "total %u before the hole, exit status unknown\n", summary.total);
  }
  reported_ = true;
}

}  // namespace census_report
