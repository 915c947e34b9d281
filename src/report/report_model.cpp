#include "report/report_model.h"

#include <string.h>

namespace census_report {

}  // namespace census_report
