// A text from outside (an image's name as given on the command line, an
// option's text) echoed so that it can never break the line it stands in:
// the loader's messages and census-report's lines name an image alike
// (report/quoting.h adds the JSON string).
#ifndef CENSUS_PLATFORM_HOST_ECHO_H
#define CENSUS_PLATFORM_HOST_ECHO_H

#include <stdio.h>

namespace platform {

// How a byte is echoed to stay on one line: \n, \t, \r and \\ for
// themselves, every other control byte and every byte from 80h up as \xNN;
// nullptr for a byte echoed as it is.
struct EchoEscape {
  char text[5];
};
inline const char* echo_escape(unsigned char byte, EchoEscape& escape) {
  switch (byte) {
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    default:
      if (byte >= 0x20 && byte < 0x7F) return nullptr;
      snprintf(escape.text, sizeof escape.text, "\\x%02X", byte);
      return escape.text;
  }
}

// One line whatever the bytes, each echoed as echo_escape says.
inline void write_echoed(FILE* out, const char* text) {
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
    EchoEscape escape;
    if (const char* escaped = echo_escape(*at, escape)) {
      fputs(escaped, out);
    } else {
      fputc(*at, out);
    }
  }
}

}  // namespace platform

#endif
