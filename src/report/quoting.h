// Texts from outside (an image's name as given on the command line, an
// option's text, an owner's name) written so that they can never break the
// line or the JSON they appear in.
#ifndef CENSUS_REPORT_QUOTING_H
#define CENSUS_REPORT_QUOTING_H

#include <stdint.h>
#include <stdio.h>

#include "platform/host/echo.h"

namespace census_report {

// The echo of a name on one line is the loader's too (its messages name the
// image as census-report does): platform/host/echo.h.
using platform::echo_escape;
using platform::EchoEscape;
using platform::write_echoed;

namespace detail {

// The length of the well-formed UTF-8 sequence of two to four bytes at
// `at`, or 0 (overlong forms, surrogates and code points past 10FFFFh are
// not well-formed).
inline int utf8_sequence_length(const unsigned char* at) {
  const unsigned char lead = at[0];
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at[1] < low || at[1] > high) return 0;
  for (int i = 2; i < length; ++i) {
    if (at[i] < 0x80 || at[i] > 0xBF) return 0;  // a NUL ends the text here too
  }
  return length;
}

}  // namespace detail

// A JSON string, quotes included, valid whatever the bytes: `"`, `\` and
// control bytes escaped, well-formed UTF-8 kept, and any other byte from 80h
// up written as the code point of the same number, \u00XX.
inline void write_json_string(FILE* out, const char* text) {
  fputc('"', out);
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
    switch (*at) {
      case '"': fputs("\\\"", out); break;
      case '\\': fputs("\\\\", out); break;
      case '\n': fputs("\\n", out); break;
      case '\t': fputs("\\t", out); break;
      case '\r': fputs("\\r", out); break;
      default:
        if (*at < 0x20) {
          fprintf(out, "\\u%04X", *at);
        } else if (*at < 0x80) {
          fputc(*at, out);
        } else if (const int length = detail::utf8_sequence_length(at)) {
          fwrite(at, 1, static_cast<size_t>(length), out);
          at += length - 1;
        } else {
          fprintf(out, "\\u%04X", *at);
        }
    }
  }
  fputc('"', out);
}

}  // namespace census_report

#endif
