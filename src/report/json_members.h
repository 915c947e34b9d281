// The members of the JSON report that the comparison's JSON writes too, in
// the same shape (man/census-report.schema.json): an owner, an image, a near
// miss.
#ifndef CENSUS_REPORT_JSON_MEMBERS_H
#define CENSUS_REPORT_JSON_MEMBERS_H

#include "report/json_writer.h"
#include "report/report_model.h"

namespace census_report {

// An owner as a JSON value: its name, null outside every block.
void write_owner_value(JsonWriter& json, const Owner& owner);
// The "owner" and "owner_kind" members each handler object carries.
void write_owner_members(JsonWriter& json, const Owner& owner);
// The key of what says how the walk read past 1 MiB.
const char* a20_evidence_key(A20Evidence a20);
// The members of a named image: "image", "format", "cpu", "beyond_1mib",
// "a20", "upper_memory", "dump_vector".
void write_image_members(JsonWriter& json, const ImageRecord& image);
// A near miss as the "near_miss" member's value.
void write_near_miss(JsonWriter& json, const NearMiss& miss);

}  // namespace census_report

#endif
