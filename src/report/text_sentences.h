// The text report's lines that the page and the comparison's text and page
// say too, word for word: a handler's columns, the image's notes, the
// arena's damage.
#ifndef CENSUS_REPORT_TEXT_SENTENCES_H
#define CENSUS_REPORT_TEXT_SENTENCES_H

#include <stdio.h>

#include <array>

#include "report/report_model.h"

namespace census_report {

// A handler line's columns before the owner: the position, the address,
// the linear address, the units and the running total (`-` beyond a near
// miss), each with the two spaces behind it.
void write_handler_columns(FILE* out, const HandlerRecord& handler);

// What the `note:` line says of the walk's reads at or past 100000h, and
// why it read them so; nullptr when it stayed below.
const char* beyond_1mib_note(ImageRecord::Beyond1MiB beyond, A20Evidence a20);

// The image's notes, in order: the reads past 1 MiB, the upper memory the
// dump does not show (when the walk stayed below it), the vector the dump's
// own environment names; an empty text for each note not given.
struct NoteText {
  char text[400];
};
using NoteList = std::array<NoteText, 3>;
NoteList image_notes(const ImageRecord& image);

// A `note: ` line, folded within 79 columns.
void write_note(FILE* out, const char* text);

// The damage's words: "not an M or Z block", "its size runs past FFFFh".
const char* damage_text(ArenaDamage damage);

}  // namespace census_report

#endif
