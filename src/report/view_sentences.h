// The words every view says alike, the report's and the comparison's, kept
// in one place so that a fact reads the same in text, JSON and the page.
#ifndef CENSUS_REPORT_VIEW_SENTENCES_H
#define CENSUS_REPORT_VIEW_SENTENCES_H

#include <string>

#include "platform/host/cpu_state.h"
#include "report/report_model.h"

namespace census_report {

// The JSON key of an end's reason, also the page's data-reason.
inline const char* end_reason_key(EndRecord::Reason reason) {
  switch (reason) {
    case EndRecord::SIGNATURE: return "signature";
    case EndRecord::LOOP: return "loop";
    case EndRecord::NOT_IN_DUMP: return "not_in_dump";
  }
  return "";
}

// What the program that left a dangling handler did, and what to do, in
// lines of at most 77 columns (the text indents them by two).
constexpr const char* UNLOAD_CAUSE = "the program that hooked the vector ended without unhooking it.";
constexpr const char* UNLOAD_ADVICE[] = {
    "Run CENSUS or KVRDUMP first, on the batch file's line right after the",
    "program that may have left it: they are smaller and leave more of that",
    "memory as it was. Then find the program that ended without unhooking.",
};

// The advice as one paragraph, for a view that does not break lines.
inline std::string unload_advice_paragraph() {
  std::string paragraph;
  for (const char* line : UNLOAD_ADVICE) paragraph += (paragraph.empty() ? "" : " ") + std::string(line);
  return paragraph;
}

// "CPU in real mode, paging off", or "" when the dump does not record it.
inline std::string cpu_heading(const platform::CpuState& cpu) {
  if (!cpu.recorded()) return "";
  return std::string("CPU in ") + cpu.mode_text() + ", paging " + (cpu.paging ? "on" : "off");
}

}  // namespace census_report

#endif
