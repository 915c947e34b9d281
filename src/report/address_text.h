// An address as every view writes it: SSSS:OOOO, upper-case hexadecimal.
#ifndef CENSUS_REPORT_ADDRESS_TEXT_H
#define CENSUS_REPORT_ADDRESS_TEXT_H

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

}  // namespace census_report

#endif
