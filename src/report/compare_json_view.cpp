// The comparison as one JSON object on one line (compare_output.h), through
// the report's JsonWriter.
#include "report/address_text.h"
#include "report/compare_output.h"
#include "report/compare_sentences.h"
#include "report/json_members.h"
#include "report/json_writer.h"
#include "report/view_sentences.h"

namespace census_report {

namespace {

// Writes a bare value, so inside an object the caller must already have written the member's name;
// member_address does both.
void address(JsonWriter& json, FarPtr at) { json.string(address_text(at).text); }

void member_address(JsonWriter& json, const char* name, FarPtr at) {
  json.member(name);
  address(json, at);
}

void member_number(JsonWriter& json, const char* name, unsigned long value) {
  json.member(name);
  json.number(value);
}

// Opens and closes the object itself, because write_image_members adds its members to the object
// that is open at the time.
void write_image(JsonWriter& json, const WalkFacts& walk) {
  json.begin_object();
  write_image_members(json, walk.image);
  json.end_object();
}

// A side without the handler becomes null instead of being left out, so a reader finds both
// "before" and "after" in each entry of "handlers".
void write_handler(JsonWriter& json, const std::optional<HandlerFacts>& handler) {
  if (!handler) {
    json.null();
    return;
  }
  json.begin_object();
  member_number(json, "position", handler->position);
  member_address(json, "address", handler->address);
  member_number(json, "linear", handler->linear);
  json.member("wrapped");
  json.boolean(handler->wrapped);
  member_number(json, "unit_count", handler->units);
  member_address(json, "link", handler->link);
  write_owner_members(json, handler->owner);
  json.end_object();
}

// The reason, address and linear address are written for every end, and the switch adds what the
// reason calls for. A reader must therefore look at "reason" before expecting the other members.
// The owner is a separate argument because the walk and the verdict keep it beside the EndRecord,
// not in it.
void write_end(JsonWriter& json, const EndRecord& end, const Owner& owner) {
  json.begin_object();
  json.member("reason");
  json.string(end_reason_key(end.reason));
  member_address(json, "address", end.address);
  member_number(json, "linear", end.linear);
  switch (end.reason) {
    case EndRecord::SIGNATURE: {
      // Two hex digits for each signature byte, and one place for the terminator.
      char bytes[2 * census::SIGNATURE_LENGTH + 1];
      // Size 3 is two digits and a terminator, which the next round overwrites: byte 0x0F at i = 1
      // puts "0f" at offset 2 and a terminator at offset 4.
      for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) snprintf(bytes + 2 * i, 3, "%02x", end.bytes[i]);
      json.member("bytes");
      json.string(bytes);
      json.member("null_link");
      json.boolean(end.null_link());
      json.member("near_miss");
      // The member's name is already out, so a value has to follow on both branches; null stands
      // for no near miss.
      if (end.near_miss.found) {
        write_near_miss(json, end.near_miss);
      } else {
        json.null();
      }
      write_owner_members(json, owner);
      json.member("wrapped");
      json.boolean(end.wrapped);
      break;
    }
    case EndRecord::LOOP:
      write_owner_members(json, owner);
      json.member("wrapped");
      json.boolean(end.wrapped);
      member_number(json, "index", end.index);
      break;
    // This end carries neither an owner nor "wrapped", only whether it was the vector entry that
    // the dump lacks.
    case EndRecord::NOT_IN_DUMP:
      json.member("vector_entry");
      json.boolean(end.vector_entry);
      break;
  }
  json.end_object();
}

// An empty list still gives its member, as [], so a reader need not test for the name.
void positions(JsonWriter& json, const char* name, const std::vector<uint32_t>& list) {
  json.member(name);
  json.begin_array();
  for (uint32_t position : list) json.number(position);
  json.end_array();
}

void member_handler_address(JsonWriter& json, const char* name, const std::optional<HandlerFacts>& handler) {
  json.member(name);
  if (handler) {
    address(json, handler->address);
  } else {
    json.null();
  }
}

// A place other than the two tested here reads as "end", so a new Place value needs a test of its
// own.
const char* place_key(Verdict::Place place) {
  return place == Verdict::AT_HEAD ? "head" : place == Verdict::IN_MIDDLE ? "middle" : "end";
}

// The members each kind carries besides "kind", "text", "added" and "gone"
// (addresses as SSSS:OOOO; "prev" null for the vector):
//   hole                side ("before" | "after"), address, vector_entry
//   a20                 address
//   reloaded            link, was
//   mended, hidden, end end (END after; mended, end: and old_end)
//   hidden, cut, added, unhooked   place ("head" | "middle" | "end"), prev, link, was
//   freed               finding
//   hidden, dangling    finding ("free" | "lister" | null), lister
//   dangling, units     handler; units: unit_count, was
//   whole, unchanged    handlers, units
void write_verdict_members(JsonWriter& json, const Verdict& verdict) {
  // Both members are written whatever the finding is: FREE gives "free" with a null lister, NONE
  // gives null twice. The lister's text is read only when the finding is LISTER.
  const auto finding = [&json, &verdict] {
    json.member("finding");
    if (verdict.finding == FindingKind::NONE) {
      json.null();
    } else {
      json.string(verdict.finding == FindingKind::FREE ? "free" : "lister");
    }
    json.member("lister");
    if (verdict.finding == FindingKind::LISTER) {
      json.string(verdict.lister);
    } else {
      json.null();
    }
  };
  // Like the lambda above, this writes into the verdict object the caller holds open and captures
  // by reference, so it must not outlive this call.
  const auto link = [&json, &verdict] {
    json.member("place");
    json.string(place_key(verdict.place));
    member_handler_address(json, "prev", verdict.prev);
    member_address(json, "link", verdict.link);
    member_address(json, "was", verdict.was);
  };
  // There is no default: each kind returns from its own case, and a new kind would add no members
  // until it gets one.
  switch (verdict.kind) {
    case Verdict::HOLE:
      json.member("side");
      json.string(verdict.after_side ? "after" : "before");
      member_address(json, "address", verdict.end.address);
      json.member("vector_entry");
      json.boolean(verdict.end.vector_entry);
      return;
    case Verdict::A20:
      member_handler_address(json, "address", verdict.handler);
      return;
    case Verdict::RELOADED:
      member_address(json, "link", verdict.link);
      member_address(json, "was", verdict.was);
      return;
    case Verdict::MENDED:
    case Verdict::END:
      json.member("end");
      write_end(json, verdict.end, verdict.end_owner);
      json.member("old_end");
      write_end(json, verdict.old_end, verdict.old_end_owner);
      // MENDED and END share the two ends; the link is added for a mended chain alone.
      if (verdict.kind == Verdict::MENDED) member_address(json, "link", verdict.link);
      return;
    case Verdict::HIDDEN:
      json.member("end");
      write_end(json, verdict.end, verdict.end_owner);
      link();
      finding();
      return;
    case Verdict::CUT:
    case Verdict::UNHOOKED:
    case Verdict::ADDED:
      link();
      return;
    case Verdict::FREED:
      finding();
      return;
    case Verdict::DANGLING:
      member_handler_address(json, "handler", verdict.handler);
      finding();
      return;
    case Verdict::UNITS:
      member_handler_address(json, "handler", verdict.handler);
      member_number(json, "unit_count", verdict.units);
      member_number(json, "was", verdict.old_units);
      return;
    case Verdict::WHOLE:
    case Verdict::UNCHANGED:
      member_number(json, "handlers", verdict.handlers);
      member_number(json, "units", verdict.units);
      return;
    // These two have nothing to add to the members the caller writes for each verdict.
    case Verdict::ERASED:
    case Verdict::UNKNOWN:
      return;
  }
}

}  // namespace

// Returns nullptr once the object and its newline are written, otherwise the refusal the
// JsonWriter gives.
const char* write_comparison_json(FILE* out, const WalkFacts& before, const WalkFacts& after,
                                  const Comparison& comparison) {
  JsonWriter json(out);
  json.begin_object();
  json.member("before");
  write_image(json, before);
  json.member("after");
  write_image(json, after);
  // The vector and the entry's address come from the walk after alone, so both walks have to be of
  // the same vector.
  member_number(json, "vector", after.vector);
  json.member("entry");
  json.begin_object();
  member_address(json, "address", after.entry);
  // The sides are told apart by address, so the loop must run over pointers to the two parameters,
  // not over copies of them.
  for (const WalkFacts* walk : {&before, &after}) {
    json.member(walk == &before ? "before" : "after");
    // When the walk stopped at the vector entry itself, no head was read, and null says so.
    if (walk->end.vector_entry) {
      json.null();
    } else {
      address(json, walk->head);
    }
  }
  json.end_object();
  json.member("handlers");
  json.begin_array();
  for (const HandlerPair& pair : comparison.pairs) {
    // A pair must have at least one side, or this dereferences an empty optional. The side before
    // is preferred, and its linear address stands for the whole pair.
    const HandlerFacts& either = pair.before ? *pair.before : *pair.after;
    json.begin_object();
    json.member("change");
    json.string(change_name(pair.change));
    member_number(json, "linear", either.linear);
    json.member("before");
    write_handler(json, pair.before);
    json.member("after");
    write_handler(json, pair.after);
    json.end_object();
  }
  json.end_array();
  json.member("end");
  json.begin_object();
  json.member("before");
  write_end(json, before.end, before.end_owner);
  json.member("after");
  write_end(json, after.end, after.end_owner);
  json.end_object();
  json.member("total");
  json.begin_object();
  member_number(json, "before", before.total);
  member_number(json, "after", after.total);
  json.member("difference");
  // An unknown difference is null and not 0, since 0 would read as an unchanged total.
  if (difference_known(before, after)) {
    json.signed_number(total_difference(before, after));
  } else {
    json.null();
  }
  json.end_object();
  json.member("status");
  json.begin_object();
  for (const WalkFacts* walk : {&before, &after}) {
    json.member(walk == &before ? "before" : "after");
    // status() is called only once status_known() has agreed; the member stays, as null, when it
    // has not.
    if (walk->status_known()) {
      json.number(walk->status());
    } else {
      json.null();
    }
  }
  json.end_object();
  json.member("verdict");
  json.begin_array();
  for (const Verdict& verdict : comparison.verdicts) {
    json.begin_object();
    json.member("kind");
    json.string(verdict_kind_name(verdict.kind));
    json.member("text");
    json.string(verdict_text(verdict).c_str());
    positions(json, "added", verdict.added);
    positions(json, "gone", verdict.gone);
    write_verdict_members(json, verdict);
    json.end_object();
  }
  json.end_array();
  json.end_object();
  // Failure is asked about once, after the last end_object, so the calls above go unchecked. A
  // refused object gets no closing newline.
  if (json.failed()) return json.refusal();
  fputc('\n', out);
  return nullptr;
}

}  // namespace census_report
