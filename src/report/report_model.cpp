#include "report/report_model.h"

#include <string.h>

namespace census_report {

OwnerKind owner_kind_of(const OwnerName& name) {
  if (strcmp(name.text, "-") == 0) return OwnerKind::OUTSIDE;
  if (strcmp(name.text, "?") == 0) return OwnerKind::UNKNOWN;
  if (strcmp(name.text, "free") == 0) return OwnerKind::FREE;
  if (strcmp(name.text, "DOS") == 0) return OwnerKind::DOS;
  return OwnerKind::PROGRAM;
}

}  // namespace census_report
