/*
 * Streams a report through one JsonWriter as the calls arrive, so the order of the calls is the
 * order of the members. A report runs begin (which may be left out), vector, its handlers, end,
 * then the findings and summary, which closes the object. After an end with a near miss come
 * beyond_begins, more handlers and a second end marked beyond. Between calls the view remembers
 * only whether the report's object and its findings list are open; the writer keeps the brackets.
 */
#include "report/json_view.h"

#include "report/address_text.h"
#include "report/json_members.h"
#include "report/view_sentences.h"

namespace census_report {

void JsonView::begin(const ImageRecord& image) {
  json_.begin_object();
  object_open_ = true;
  write_image_members(json_, image);
}

void JsonView::vector(const VectorRecord& vector) {
  // Without a begin before it, the vector opens the report's object itself; after one, it adds to
  // the object that begin opened.
  if (!object_open_) json_.begin_object();
  object_open_ = true;
  json_.member("vector");
  json_.number(vector.number);
  json_.member("entry");
  json_.string(address_text(vector.entry).text);
  json_.member("handlers");
  // Stays open for the handler calls that follow; end() closes it.
  json_.begin_array();
}

void JsonView::handler(const HandlerRecord& handler) {
  json_.begin_object();
  json_.member("address");
  json_.string(address_text(handler.address).text);
  json_.member("linear");
  json_.number(handler.linear);
  json_.member("unit_count");
  json_.number(handler.units);
  // A handler beyond a near miss has no total member at all, rather than a null one.
  if (!handler.beyond) {
    json_.member("total");
    json_.number(handler.total);
  }
  write_owner_members(json_, handler.owner);
  json_.member("wrapped");
  json_.boolean(handler.wrapped);
  json_.end_object();
}

void JsonView::end_owner(const EndRecord& end) {
  write_owner_members(json_, end.owner);
  json_.member("wrapped");
  json_.boolean(end.wrapped);
}

void JsonView::near_miss(const NearMiss& miss) { write_near_miss(json_, miss); }

// The end closes the list of handlers before it; a near miss leaves the end
// open for what lies beyond it, which the end beyond closes.
void JsonView::end(const EndRecord& end) {
  json_.end_array();
  json_.member("end");
  json_.begin_object();
  json_.member("reason");
  switch (end.reason) {
    case EndRecord::SIGNATURE: {
      json_.string(end_reason_key(end.reason));
      json_.member("address");
      json_.string(address_text(end.address).text);
      // Two hex digits for each byte and one NUL. Each snprintf writes its own NUL, which the next
      // pair overwrites: 0Ah, FFh become 0a, then 0aff.
      char bytes[2 * census::SIGNATURE_LENGTH + 1];
      for (uint16_t i = 0; i < census::SIGNATURE_LENGTH; ++i) snprintf(bytes + 2 * i, 3, "%02x", end.bytes[i]);
      end_owner(end);
      json_.member("bytes");
      json_.string(bytes);
      json_.member("null_link");
      json_.boolean(end.null_link());
      // An end beyond carries neither near_miss nor beyond, so the nesting goes one level down and
      // no further.
      if (end.beyond) break;
      json_.member("near_miss");
      if (!end.near_miss.found) {
        json_.null();
        json_.member("beyond");
        json_.null();
        break;
      }
      near_miss(end.near_miss);
      // Skips the closing below: the end object must still be open when beyond_begins names its
      // member.
      return;
    }
    case EndRecord::LOOP:
      json_.string(end_reason_key(end.reason));
      json_.member("address");
      json_.string(address_text(end.address).text);
      end_owner(end);
      json_.member("index");
      json_.number(end.index);
      break;
    case EndRecord::NOT_IN_DUMP:
      json_.string(end_reason_key(end.reason));
      json_.member("address");
      json_.string(address_text(end.address).text);
      json_.member("linear");
      json_.number(end.linear);
      end_owner(end);
      break;
  }
  json_.end_object();
  if (end.beyond) {
    json_.end_object();  // the beyond
    json_.end_object();  // the end with the near miss
  }
}

// Belongs right after an end whose near miss was found, while that end's object is the innermost
// one open. The handlers and the end that follow land inside the beyond object.
void JsonView::beyond_begins() {
  json_.member("beyond");
  json_.begin_object();
  json_.member("handlers");
  json_.begin_array();
}

// Writes only the value; summary has named the member before the call.
void JsonView::arena(const ArenaRecord& arena) {
  if (!arena.found) {
    json_.null();
    return;
  }
  json_.begin_object();
  json_.member("first");
  json_.string(paragraph_text(arena.first).text);
  json_.member("damaged");
  if (arena.damage == ArenaDamage::NONE) {
    json_.null();
  } else {
    json_.begin_object();
    json_.member("block");
    json_.string(paragraph_text(arena.damaged_block).text);
    json_.member("reason");
    // Any damage other than these two reads as not_a_block.
    json_.string(arena.damage == ArenaDamage::SIZE          ? "size"
                 : arena.damage == ArenaDamage::NOT_IN_DUMP ? "not_in_dump"
                                                            : "not_a_block");
    json_.end_object();
  }
  json_.end_object();
}

void JsonView::finding(const FindingRecord& finding) {
  // The list is opened by the first finding, as no call announces the findings.
  if (!findings_open_) {
    json_.member("findings");
    json_.begin_array();
    findings_open_ = true;
  }
  json_.begin_object();
  json_.member("kind");
  json_.string(finding.kind == FindingKind::FREE ? "free" : "lister");
  json_.member("handler");
  json_.number(finding.handler);
  json_.member("address");
  json_.string(address_text(finding.address).text);
  json_.member("lister");
  if (finding.kind == FindingKind::LISTER) {
    json_.string(finding.lister);
  } else {
    json_.null();
  }
  json_.end_object();
}

void JsonView::summary(const SummaryRecord& summary) {
  // A report without findings still gets the member, as an empty list: it is opened here and
  // closed at once.
  if (!findings_open_) {
    json_.member("findings");
    json_.begin_array();
  }
  json_.end_array();
  findings_open_ = false;
  json_.member("total");
  json_.number(summary.total);
  json_.member("status");
  if (summary.status_known) {
    json_.number(summary.status);
  } else {
    json_.null();
  }
  json_.member("arena");
  arena(summary.arena);
  json_.end_object();
  // The writer puts nothing between outermost values, so the line end that separates reports is
  // written here.
  fputc('\n', out_);
  // Both flags are down again, so the next report can start with either begin or vector.
  object_open_ = false;
}

}  // namespace census_report
