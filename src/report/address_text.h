// An address as every view writes it: SSSS:OOOO, upper-case hexadecimal (a
// paragraph alone: PPPP).
#ifndef CENSUS_REPORT_ADDRESS_TEXT_H
#define CENSUS_REPORT_ADDRESS_TEXT_H

#include <stdint.h>
#include <stdio.h>

#include "census/far_ptr.h"

namespace census_report {

struct AddressText {
  char text[10];
};
inline AddressText address_text(census::FarPtr at) {
  AddressText out;
  snprintf(out.text, sizeof out.text, "%04X:%04X", at.segment, at.offset);
  return out;
}

struct ParagraphText {
  char text[5];
};
inline ParagraphText paragraph_text(uint16_t paragraph) {
  ParagraphText out;
  snprintf(out.text, sizeof out.text, "%04X", paragraph);
  return out;
}

}  // namespace census_report

#endif
