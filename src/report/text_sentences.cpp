/*
 * Formats the pieces of the report that more than one output shares, so their wording exists once.
 * Handler columns and folded notes go straight to the caller's FILE, which is neither opened nor
 * closed here. The image's notes are returned by value in a fixed array, and no state survives a
 * call. image_notes takes its first text from beyond_1mib_note; a caller then prints each entry
 * that is not empty through write_note.
 */
#include "report/text_sentences.h"

#include <string.h>

#include "report/address_text.h"

namespace census_report {

// The widths must match the heading that TextView::vector prints. No newline is written, since the
// owner follows on the same line.
void write_handler_columns(FILE* out, const HandlerRecord& handler) {
  fprintf(out, "%7lu  %s  %06lX  %5u  ", static_cast<unsigned long>(handler.position),
          address_text(handler.address).text, static_cast<unsigned long>(handler.linear), handler.units);
  if (handler.beyond) {
    // Seven characters, as many as "%5u  " writes, so the owner column stays aligned.
    fputs("    -  ", out);
  } else {
    fprintf(out, "%5u  ", handler.total);
  }
}

const char* beyond_1mib_note(ImageRecord::Beyond1MiB beyond, A20Evidence a20) {
  switch (beyond) {
    case ImageRecord::WRAPPED:
      switch (a20) {
        case A20Evidence::REPEATS_BOTTOM:
          return "the walk read at or past 100000h, where the dump's 64 KiB repeat its first: taken with A20 off, so "
                 "read as an 8086 reads it, wrapped to 1 MiB lower";
        // NO_BYTES_THERE lands here: report_image pairs WRAPPED with that or with REPEATS_BOTTOM,
        // and HELD evidence with the HELD case below.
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

NoteList image_notes(const ImageRecord& image) {
  // Value-initialised, so a slot left unfilled reads as empty text. Notes are packed from the
  // front: a slot's index does not tell which note it holds. Three conditions fill at most the
  // three slots.
  NoteList notes{};
  size_t count = 0;
  if (const char* note = beyond_1mib_note(image.beyond_1mib, image.a20)) {
    snprintf(notes[count++].text, sizeof notes[0].text, "%s", note);
  }
  // The closing claim, that the walk stayed below A0000h, holds because report_image returns
  // before calling begin when the walk did read there (refused).
  if (image.upper.unshown) {
    snprintf(notes[count++].text, sizeof notes[0].text,
             "DOS's blocks go on at %04Xh, which the dump shows as all %02Xh: a physical dump of a PC whose memory "
             "manager maps upper memory by paging (take it by linear address: QEMU's memsave 0 0x110000 FILE, or "
             "dump-guest-memory -p). The walk stayed below A0000h, so its count stands",
             image.upper.paragraph, image.upper.fill);
  }
  const DumpVector& dump = image.dump_vector;
  // With KVR DS=65 in the dump's environment and vector 66h listed, the note names 65h as the
  // vector counted. Equal numbers give no note.
  if (dump.source != DumpVector::NONE && dump.has_number && dump.number != image.vector) {
    snprintf(notes[count++].text, sizeof notes[0].text,
             "the environment of %s in the dump sets KVR DS=%X, so its census counted vector %Xh, not %Xh; "
             "list that one with --vector %X",
             dump.source == DumpVector::DUMPER ? "KVRDUMP" : "the shell", dump.number, dump.number, image.vector,
             dump.number);
  }
  return notes;
}

// A note folded within 79 columns at its spaces, each line after the first
// indented under the text.
void write_note(FILE* out, const char* text) {
  constexpr size_t WIDTH = 79;
  constexpr char HEAD[] = "note: ";
  // The array's size counts its terminating NUL, hence the 1 taken off: later lines start at
  // column 6, under the text.
  constexpr size_t INDENT = sizeof HEAD - 1;
  fputs(HEAD, out);
  size_t column = INDENT;
  const char* word = text;
  while (*word != '\0') {
    const char* space = strchr(word, ' ');
    const size_t length = space != nullptr ? static_cast<size_t>(space - word) : strlen(word);
    // The 1 is the space before the word: at column 70 an 8-letter word still fits (79), a
    // 9-letter one folds. A word too long for any line is printed whole, since at the indent no
    // fold is made.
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

const char* damage_text(ArenaDamage damage) {
  // Every value but SIZE gets the second text, so callers must deal with NONE and NOT_IN_DUMP
  // first, as TextView::arena_walked does.
  return damage == ArenaDamage::SIZE ? "its size runs past FFFFh" : "not an M or Z block";
}

}  // namespace census_report
