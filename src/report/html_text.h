// Texts from outside (an image's name, an owner) as HTML text, for the
// report's pages.
#ifndef CENSUS_REPORT_HTML_TEXT_H
#define CENSUS_REPORT_HTML_TEXT_H

#include <string>

#include "report/quoting.h"

namespace census_report {

// A text from outside (an image's name, an owner) as HTML text: echoed on
// one line as the text report echoes it (quoting.h), but for well-formed
// UTF-8, which the page (UTF-8 itself) shows as it is; the markup
// characters as references.
inline std::string html_text(const char* text) {
  std::string out;
  for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
    if (const int length = detail::utf8_sequence_length(at)) {
      out.append(reinterpret_cast<const char*>(at), static_cast<size_t>(length));
      at += length - 1;
      continue;
    }
    EchoEscape escape;
    if (const char* escaped = echo_escape(*at, escape)) {
      out += escaped;
      continue;
    }
    switch (*at) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += static_cast<char>(*at);
    }
  }
  return out;
}

}  // namespace census_report

#endif
