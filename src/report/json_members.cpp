/*
 * Puts parts of a report into a JsonWriter at the place its caller has reached. The owner and
 * image members need an object already open, while the owner value and the near miss each stand
 * where one value is due. An image fact that does not apply is written as null under its name, so
 * an image has the same members whatever was found.
 */
#include "report/json_members.h"

#include "report/address_text.h"
#include "report/view_sentences.h"

namespace census_report {

void write_owner_value(JsonWriter& json, const Owner& owner) {
  if (owner.kind == OwnerKind::OUTSIDE) {
    json.null();
  } else {
    json.string(owner.name);
  }
}

void write_owner_members(JsonWriter& json, const Owner& owner) {
  json.member("owner");
  write_owner_value(json, owner);
  json.member("owner_kind");
  json.string(owner_kind_name(owner.kind));
}

void write_image_members(JsonWriter& json, const ImageRecord& image) {
  json.member("image");
  json.string(image.label.name);
  json.member("format");
  json.string(image.label.format);
  json.member("cpu");
  const platform::CpuState& cpu = image.label.cpu;
  if (cpu.recorded()) {
    json.begin_object();
    json.member("mode");
    json.string(cpu.mode_key());
    json.member("paging");
    json.boolean(cpu.paging);
    json.end_object();
  } else {
    json.null();
  }
  json.member("beyond_1mib");
  if (image.beyond_1mib == ImageRecord::STAYED_BELOW) {
    json.null();
  } else {
    json.string(image.beyond_1mib == ImageRecord::WRAPPED ? "wrapped" : "held");
  }
  json.member("a20");
  // The same test as for beyond_1mib, so the two members are null together and a20 is not
  // consulted.
  if (image.beyond_1mib == ImageRecord::STAYED_BELOW) {
    json.null();
  } else {
    json.string(a20_evidence_key(image.a20));
  }
  json.member("upper_memory");
  if (!image.upper.unshown) {
    json.null();
  } else {
    json.begin_object();
    json.member("paragraph");
    json.string(paragraph_text(image.upper.paragraph).text);
    json.member("fill");
    json.number(image.upper.fill);
    json.end_object();
  }
  json.member("dump_vector");
  const DumpVector& dump = image.dump_vector;
  // A source without a number gives null too, never an object that lacks its vector.
  if (dump.source == DumpVector::NONE || !dump.has_number) {
    json.null();
  } else {
    json.begin_object();
    json.member("source");
    json.string(dump.source == DumpVector::DUMPER ? "kvrdump" : "shell");
    json.member("vector");
    json.number(dump.number);
    json.end_object();
  }
}

const char* a20_evidence_key(A20Evidence a20) {
  switch (a20) {
    case A20Evidence::NO_BYTES_THERE: return "no_bytes_there";
    case A20Evidence::REPEATS_BOTTOM: return "repeats_first_64k";
    case A20Evidence::HELD: return "held";
  }
  // Reached only by a value outside the cases above.
  return "held";
}

void write_near_miss(JsonWriter& json, const NearMiss& miss) {
  json.begin_object();
  json.member("differs");
  json.begin_array();
  for (uint16_t i = 0; i < miss.differing; ++i) {
    json.begin_object();
    json.member("offset");
    json.number(miss.offset[i]);
    json.member("byte");
    json.number(miss.byte[i]);
    json.member("signature");
    json.number(signature_byte(miss.offset[i]));
    json.end_object();
  }
  json.end_array();
  json.member("shift");
  // The shift can be negative; number() takes an unsigned long and would turn -1 into a huge
  // value.
  json.signed_number(miss.shift);
  json.end_object();
}

}  // namespace census_report
