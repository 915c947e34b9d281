#include "report/walk_facts.h"

#include <stdio.h>

namespace census_report {

namespace {

// Each handler's link is where the walk went next: the next handler, and
// from the last the header that ends the walk, the one a loop links back
// to, or the one a hole holds.
void link_up(std::vector<HandlerFacts>& handlers, const EndRecord& end) {
  // Handlers A and B with the end at E give A the link B and B the link E; an empty list leaves
  // `end` unread.
  for (size_t i = 0; i < handlers.size(); ++i) {
    handlers[i].link = i + 1 < handlers.size() ? handlers[i + 1].address : end.address;
  }
}

}  // namespace

void WalkRecorder::vector(const VectorRecord& vector) {
  walk_.vector = vector.number;
  walk_.entry = vector.entry;
  walk_.head = vector.first_handler;
}

void WalkRecorder::handler(const HandlerRecord& handler) {
  std::vector<HandlerFacts>& list = handler.beyond ? walk_.beyond : walk_.handlers;
  HandlerFacts facts;
  facts.position = handler.position;
  facts.address = handler.address;
  facts.linear = handler.linear;
  facts.units = handler.units;
  facts.owner = handler.owner;
  facts.wrapped = handler.wrapped;
  facts.finding = handler.finding.kind;
  facts.lister = handler.finding.lister;
  list.push_back(facts);
}

void WalkRecorder::end(const EndRecord& end) {
  (end.beyond ? beyond_end_ : walk_.end) = end;
  if (!end.beyond) walk_.end_owner = end.owner;
}

void WalkRecorder::summary(const SummaryRecord& summary) { walk_.total = summary.total; }

void WalkRecorder::complete() {
  link_up(walk_.handlers, walk_.end);
  link_up(walk_.beyond, beyond_end_);
}

}  // namespace census_report
