/*
 * Turns the facts of two compared walks and the verdicts on them into English sentences, returned
 * as strings without an ending newline. verdict_text chooses the wording by the verdict's kind,
 * and the helpers it calls build their line from shared pieces: who_text for one handler, many for
 * a run of handlers, place_text and was_text for where a change sits and what was there. Nothing
 * is printed or kept between calls. Which optional members of a Verdict are dereferenced depends
 * on its kind and place, so whoever fills a verdict must set the ones its sentence reads.
 */
#include "report/compare_sentences.h"

#include <stdio.h>

#include "report/address_text.h"
#include "report/view_sentences.h"

namespace census_report {

namespace {

// Gives a std::string so that the result can be joined with + to a literal on either side, which
// two char pointers cannot.
std::string address_of(FarPtr at) { return address_text(at).text; }

// The other owner kinds do not name a program, so the sentences fall back on the handler's address
// for them.
bool names_program(const Owner& owner) { return owner.kind == OwnerKind::PROGRAM || owner.kind == OwnerKind::DEVICE; }

// "NEWDRV", "EMM386 (device)", or "the handler at 01B4:0100".
std::string short_who(const HandlerFacts& handler) {
  // A named handler loses its address here, unlike in who_text; this form suits a second mention,
  // or a place where the address is beside the point.
  return names_program(handler.owner) ? owner_text(handler.owner).text : "the handler at " + address_of(handler.address);
}

// Only exactly 1 takes the singular, so 0 reads "0 units".
std::string units_text(uint32_t units) { return std::to_string(units) + (units == 1 ? " unit" : " units"); }

std::string linear_text(uint32_t linear) {
  // Six hex digits and the ending null need 7 bytes; 12 leaves room for the 8 digits of the
  // largest uint32_t.
  char text[12];
  snprintf(text, sizeof text, "%06lX", static_cast<unsigned long>(linear));
  return text;
}

// "NAME at A with U units", or "N handlers with U units from NAME at A on".
std::string many(size_t count, uint32_t units, const std::optional<HandlerFacts>& first) {
  // first is dereferenced for either count, so it must hold the first handler of the run. Three
  // handlers with 21 units read "3 handlers with 21 units from NEWDRV at 01B4:0100 on".
  if (count == 1) return who_text(*first) + " with " + units_text(units);
  return std::to_string(count) + " handlers with " + units_text(units) + " from " + who_text(*first) + " on";
}
std::string added_ones(const Verdict& verdict) {
  return many(verdict.added.size(), verdict.added_units, verdict.first_added);
}
std::string gone_ones(const Verdict& verdict) { return many(verdict.gone.size(), verdict.gone_units, verdict.first_gone); }
const char* is_are(size_t count) { return count == 1 ? " is" : " are"; }

// "at the head", "after ALPHA at 0172:0100", "at the end, after BETA at ...".
std::string place_text(const Verdict& verdict) {
  // IN_MIDDLE needs prev, the handler that links into the gap; AT_END may lack it, when no handler
  // stands before the end.
  switch (verdict.place) {
    case Verdict::AT_HEAD: return "at the head";
    case Verdict::IN_MIDDLE: return "after " + who_text(*verdict.prev);
    case Verdict::AT_END: return verdict.prev ? "at the end, after " + who_text(*verdict.prev) : "at the end";
  }
  return "";
}

// ", which held the vector before", ", which ALPHA linked to before",
// ", where the walk ended before": what the link into the gap led to.
std::string was_text(const Verdict& verdict) {
  // Two segment:offset pairs can name the same byte: 0182:0000 and 0172:0100 are both linear
  // 001820. The link is then spelled differently though it leads to the same header, and the old
  // spelling is added so that the reader can match the two.
  const bool other_form = verdict.link != verdict.was &&
                          census::linear_address(verdict.link) == census::linear_address(verdict.was);
  const std::string form = other_form ? ", the header at " + address_of(verdict.was) : "";
  if (verdict.place == Verdict::AT_HEAD) return form + ", which held the vector before";
  // Outside AT_HEAD the old link belonged to prev, which must be set here.
  return form + ", which " + short_who(*verdict.prev) + " linked to before";
}

// "the vector holds 0201:0100 now" or "ALPHA at 0172:0100 links to ... now".
std::string link_now_text(const Verdict& verdict) {
  // Without prev, the link in question is the one the vector itself holds.
  return verdict.prev ? who_text(*verdict.prev) + " links to " + address_of(verdict.link) + " now"
                      : "the vector holds " + address_of(verdict.link) + " now";
}

// lister is read only for a LISTER finding; any other finding is worded as free memory, so a
// caller with no finding must not ask.
std::string memory_text(FindingKind finding, const char* lister) {
  return finding == FindingKind::LISTER ? std::string("the memory DOS gave ") + lister : std::string("free memory");
}

std::string unload_cause() {
  const std::string cause = UNLOAD_CAUSE;
  return cause.substr(0, cause.size() - 1);  // without its full stop, inside a line
}

// after_side tells which dump has the hole; verdict.end describes the spot that could not be read,
// either the vector entry or a header.
std::string hole_text(const Verdict& verdict) {
  return std::string("the dump ") + (verdict.after_side ? "after" : "before") + " does not hold the " +
         (verdict.end.vector_entry ? "vector entry" : "header") + " at " + address_of(verdict.end.address) +
         ": what lies beyond it cannot be compared";
}

// wrapped is tested first, as it explains a low linear address. FFFF:0110 is linear 100100 with
// A20 on, in the HMA, but 000100 with A20 off, so one segment:offset can show two headers.
std::string a20_side(const HandlerFacts& handler, const char* side) {
  return "at " + linear_text(handler.linear) + " in the dump " + side +
         (handler.wrapped ? " (wrapped at 1 MiB: A20 off)" : handler.linear >= HIGH_MEMORY ? " (the HMA)" : "");
}

// One handler each side: "NEWDRV is loaded again, at A now, at A before";
// more: "..., its 3 handlers with 21 units from A now, from A before".
std::string reloaded_text(const Verdict& verdict) {
  // A reload has handlers on both sides, so both optionals must be set; the name printed is the
  // present owner's.
  const HandlerFacts& now = *verdict.first_added;
  const HandlerFacts& old = *verdict.first_gone;
  const auto side = [](size_t count, uint32_t units, const HandlerFacts& first) {
    return count == 1 ? "at " + address_of(first.address)
                      : std::to_string(count) + " handlers with " + units_text(units) + " from " +
                            address_of(first.address);
  };
  // "its" fits only when a count follows: one handler each side gives "at A now, at B before",
  // while three now and one before give "its 3 handlers with 21 units from A now, at B before".
  const bool one = verdict.added.size() == 1 && verdict.gone.size() == 1;
  // The state of the old memory is read from lister here, not from finding as in memory_text: an
  // empty lister means it is free.
  std::string text = std::string(owner_text(now.owner).text) + " is loaded again, " +
                     (one ? "" : "its ") + side(verdict.added.size(), verdict.added_units, now) + " now, " +
                     side(verdict.gone.size(), verdict.gone_units, old) + " before: its old memory is " +
                     (verdict.lister[0] != '\0' ? std::string("the memory DOS gave ") + verdict.lister : "free") +
                     ", and " + (verdict.added.size() == 1 ? "it" : "the last") + " links to " +
                     address_of(verdict.link);
  // Compared as linear addresses, so a link to the same header under another segment:offset still
  // counts as unchanged.
  return text + (census::linear_address(verdict.link) == census::linear_address(verdict.was)
                     ? ", as before"
                     : ", where it linked to " + address_of(verdict.was) + " before");
}

// Agrees in number with added, so the result can follow a colon as a clause of its own.
std::string counted_on(const Verdict& verdict) {
  return std::to_string(verdict.added.size()) + (verdict.added.size() == 1 ? " handler with " : " handlers with ") +
         units_text(verdict.added_units) + (verdict.added.size() == 1 ? " is" : " are") + " counted";
}

std::string mended_text(const Verdict& verdict) {
  // The wording follows how the old walk ended, since that is what was mended. A null link is
  // recorded under SIGNATURE too, so it must be excluded from the first case and is left for the
  // last return.
  const EndRecord& old = verdict.old_end;
  if (old.reason == EndRecord::SIGNATURE && !old.null_link()) {
    return who_text(*verdict.first_added) + " carries the signature now, where the walk ended before: " +
           counted_on(verdict) + " from it on";
  }
  // The link that was mended is prev's, or the vector's own when there is no prev.
  const std::string from = verdict.prev ? who_text(*verdict.prev) + " links to " : std::string("the vector holds ");
  if (old.reason == EndRecord::LOOP) {
    return "the loop is mended: " + from + address_of(verdict.link) + " now, not back to handler " +
           std::to_string(old.index) + " at " + address_of(old.address) + ": " + counted_on(verdict) + " past it";
  }
  return "the null link is mended: " + from + address_of(verdict.link) + " now, not 0000:0000: " + counted_on(verdict) +
         " from there on";
}

// How the walk ends now, for the verdict on what that end hides.
std::string new_end_text(const Verdict& verdict) {
  // The tests run from loop to null link to bad header. The null link must come before the header
  // wording, which would otherwise speak of a header at 0000:0000 lacking its signature.
  const EndRecord& end = verdict.end;
  if (end.reason == EndRecord::LOOP) {
    // added holds positions in the walk. If the last handler is also the last added one,
    // hidden_text has just named it, so a pronoun is enough: with added at 0 and 1 and last at 1,
    // the text is "the last links back to handler ...".
    const bool added_closes = !verdict.added.empty() && verdict.last && verdict.last->position == verdict.added.back();
    const std::string closer = added_closes ? (verdict.added.size() == 1 ? "it" : "the last")
                               : verdict.last ? who_text(*verdict.last)
                                              : std::string("the last handler");
    return closer + " links back to handler " + std::to_string(end.index) + " at " + address_of(end.address) +
           ", a loop that ends the walk";
  }
  if (end.null_link()) {
    return "a null link, 0000:0000, now ends the chain" +
           (verdict.last ? " after " + who_text(*verdict.last) : std::string(" at the vector"));
  }
  std::string text = "the walk now ends at the header " +
                     (names_program(verdict.end_owner) ? std::string("of ") + owner_text(verdict.end_owner).text + " at "
                                                       : std::string("at ")) +
                     address_of(end.address) + ", which ";
  // A header that was counted before is said to have lost its signature even if it is now a near
  // miss; the near miss is then still told in the parentheses below.
  text += verdict.end_counted_before ? "no longer carries" : end.near_miss.found ? "nearly carries" : "does not carry";
  text += " the signature";
  if (end.near_miss.found) text += " (a near miss)";
  if (verdict.finding != FindingKind::NONE) text += " and lies in " + memory_text(verdict.finding, verdict.lister);
  return text;
}

// Builds up to three parts: what changed in front of the end, how the walk ends now, and what that
// hides. The first part is left out when nothing was added and the link still leads to the same
// linear address.
std::string hidden_text(const Verdict& verdict) {
  std::string text;
  if (!verdict.added.empty()) {
    text = added_ones(verdict) + is_are(verdict.added.size()) + " added " + place_text(verdict) + ", but ";
  } else if (census::linear_address(verdict.link) != census::linear_address(verdict.was)) {
    text = (verdict.prev ? who_text(*verdict.prev) + " links to " + address_of(verdict.link) + " now, not to "
                         : "the vector holds " + address_of(verdict.link) + " now, not ") +
           address_of(verdict.was) + ", and ";
  }
  text += new_end_text(verdict) + ": ";
  // When the single handler lost is the header at which the walk now ends, new_end_text has just
  // named it, so "it" does. Otherwise the lost ones are counted and named from the first.
  const bool only_the_end = verdict.gone.size() == 1 && verdict.end_counted_before;
  text += only_the_end ? "it is no longer counted"
                       : gone_ones(verdict) + " counted before" + is_are(verdict.gone.size()) + " no longer counted";
  // A finding means the end lies in memory given back or given away, and the cause of that closes
  // the line.
  if (verdict.finding != FindingKind::NONE) text += "; " + unload_cause();
  return text;
}

// Unlike hidden_text, the handlers lost here are still in memory and merely bypassed. With nothing
// added a line reads "the vector holds 0201:0100 now, not 0172:0100: ALPHA at 0172:0100 with 200
// units, still in memory, is no longer reached".
std::string cut_text(const Verdict& verdict) {
  std::string text;
  if (!verdict.added.empty()) {
    text = added_ones(verdict) + is_are(verdict.added.size()) + " added " + place_text(verdict) + ", but " +
           (verdict.added.size() == 1 ? "it" : "the last") + " links to " + address_of(verdict.link) + ", not to " +
           address_of(verdict.was) + was_text(verdict);
  } else {
    text = verdict.prev ? who_text(*verdict.prev) + " links to " + address_of(verdict.link) + " now, not to "
                        : "the vector holds " + address_of(verdict.link) + " now, not ";
    text += address_of(verdict.was);
  }
  return text + ": " + gone_ones(verdict) + ", still in memory," + is_are(verdict.gone.size()) + " no longer reached";
}

// last is the final handler of the unhooked run: the chain now goes straight to where that one
// linked, which is what an orderly unhooking leaves behind.
std::string unhooked_text(const Verdict& verdict) {
  const bool one = verdict.gone.size() == 1;
  return gone_ones(verdict) + (one ? " is unhooked but stays" : " are unhooked but stay") + " in memory: " +
         link_now_text(verdict) + ", where " + short_who(*verdict.last) + " linked";
}

std::string freed_text(const Verdict& verdict) {
  const bool one = verdict.gone.size() == 1;
  // A single handler is worded apart from many() to give "is gone with its 7 units" in place of
  // "with 7 units is gone".
  std::string text = one ? who_text(*verdict.first_gone) + " is gone with its " + units_text(verdict.gone_units) +
                               ": its memory is "
                         : gone_ones(verdict) + " are gone: their memory is ";
  text += verdict.finding == FindingKind::LISTER ? std::string("the memory DOS gave ") + verdict.lister + " now"
                                                  : std::string("free now");
  // link_said decides whether the link is told as well; last is needed only then.
  if (verdict.link_said) text += ", and " + link_now_text(verdict) + ", where " + short_who(*verdict.last) + " linked";
  return text;
}

// A handler counted before too is named as it was then; one only after by
// its address, since its memory is no longer its program's.
std::string dangling_text(const Verdict& verdict) {
  const std::string where = memory_text(verdict.finding, verdict.lister);
  // prev serves here as the handler's record from the walk before, not as its neighbour in the
  // chain; without it verdict.handler must be set.
  if (verdict.prev) return who_text(*verdict.prev) + " is still counted, but its header lies in " + where + " now: " + unload_cause();
  return "the handler at " + address_of(verdict.handler->address) + " is counted, but lies in " + where + ": " +
         unload_cause();
}

// States what the last added handler links to, then why that address is familiar, if it is: the
// walk ended there, it stood there before, or a replaced handler linked there. When none matches,
// the sentence stops at the address.
std::string added_text(const Verdict& verdict) {
  std::string text = added_ones(verdict) + is_are(verdict.added.size()) + " added " + place_text(verdict) + ": " +
                     (verdict.added.size() == 1 ? "it" : "the last") + " links to " + address_of(verdict.link);
  const uint32_t link = census::linear_address(verdict.link);
  // At the end the old address is where the walk stopped, not a handler that something linked to,
  // so was_text would be the wrong wording.
  if (verdict.place == Verdict::AT_END) {
    if (link == census::linear_address(verdict.was)) text += ", where the walk ended before";
  } else if (link == census::linear_address(verdict.was)) {
    // The old link is tried before replaced, so if both lead to the same linear address the old
    // link is the one named.
    text += was_text(verdict);
  } else if (verdict.replaced && link == census::linear_address(verdict.replaced->link)) {
    text += ", where " + short_who(*verdict.replaced) + " linked";
  }
  return text;
}

// Counts without naming a first handler, for the verdicts that speak of the whole chain.
std::string count_text(uint32_t handlers, uint32_t units) {
  return std::to_string(handlers) + (handlers == 1 ? " handler with " : " handlers with ") + units_text(units);
}

}  // namespace

// The address is given in both forms, so two handlers of one program can be told apart.
std::string who_text(const HandlerFacts& handler) {
  return names_program(handler.owner) ? std::string(owner_text(handler.owner).text) + " at " + address_of(handler.address)
                                      : "the handler at " + address_of(handler.address);
}

// Takes the end and its owner apart from a walk so that verdict_text can describe the old end as
// well as the new one.
std::string end_sentence(const EndRecord& end, const Owner& owner) {
  const std::string address = address_of(end.address);
  switch (end.reason) {
    case EndRecord::SIGNATURE: {
      // Must come before the header wording: a null link has the reason SIGNATURE but no header to
      // describe.
      if (end.null_link()) return "a null link, 0000:0000, ends the chain";
      // A program or device leads with its name, an OUTSIDE owner leaves the bare address, as in
      // "F000:1060 does not carry the signature", and any other owner follows the address in
      // parentheses.
      const std::string header = names_program(owner)              ? std::string(owner_text(owner).text) + " at " + address
                                 : owner.kind == OwnerKind::OUTSIDE ? address
                                                                    : address + " (" + owner_text(owner).text + ")";
      return header +
             (end.near_miss.found ? " nearly carries the signature (a near miss)" : " does not carry the signature");
    }
    case EndRecord::LOOP:
      return "the last handler links back to handler " + std::to_string(end.index) + " at " + address + " (a loop)";
    case EndRecord::NOT_IN_DUMP:
      return std::string("the dump does not hold the ") + (end.vector_entry ? "vector entry" : "header") + " at " + address;
  }
  return "";
}

// The vector number and the entry's address are taken from the walk after, so both walks must be
// of the same vector.
std::string vector_sentence(const WalkFacts& before, const WalkFacts& after) {
  const auto head = [](const WalkFacts& walk) {
    // When the walk ended at the vector entry itself, the dump does not hold it and head has no
    // value to show.
    return walk.end.vector_entry ? std::string("????:????") : address_of(walk.head);
  };
  char number[8];
  snprintf(number, sizeof number, "%X", after.vector);
  const std::string vector = std::string("vector ") + number + "h: entry " + address_of(after.entry);
  const std::string old_head = head(before), new_head = head(after);
  // The heads are compared as printed, so the same linear address under another segment:offset is
  // shown as a change.
  return old_head == new_head ? vector + " holds " + new_head + ", before and after"
                              : vector + " held " + old_head + " before, holds " + new_head + " after";
}

std::string totals_sentence(const WalkFacts& before, const WalkFacts& after) {
  const auto total = [](const WalkFacts& walk, const char* side) {
    // A total from a walk that met a hole covers only the handlers reached before it, and is
    // marked so.
    return std::to_string(walk.total) + " " + side + (walk.status_known() ? "" : " up to the hole");
  };
  std::string text = total(before, "before") + ", " + total(after, "after");
  // Subtracting a partial total would give a misleading difference, so it is left out. The + flag
  // prints the sign for gains too: 300 and 307 give " (+7)", equal totals " (+0)".
  if (difference_known(before, after)) {
    char difference[16];
    snprintf(difference, sizeof difference, " (%+ld)", total_difference(before, after));
    text += difference;
  }
  return text;
}

std::string statuses_sentence(const WalkFacts& before, const WalkFacts& after) {
  const auto status = [](const WalkFacts& walk) {
    // status() is asked for only when the walk is complete enough to have one.
    return walk.status_known() ? std::to_string(walk.status()) : std::string("unknown");
  };
  return status(before) + " before, " + status(after) + " after";
}

// Begins with a space so that it can follow the image's name directly.
std::string image_details(const WalkFacts& walk) {
  const std::string cpu = cpu_heading(walk.image.label.cpu);
  return std::string(" (") + walk.image.label.format + (cpu.empty() ? "" : "; " + cpu) + ")";
}

std::string verdict_text(const Verdict& verdict) {
  switch (verdict.kind) {
    case Verdict::HOLE: return hole_text(verdict);
    case Verdict::A20:
      // first_added carries the reading in the dump after and first_gone the one before, though
      // the segment:offset is the same in both; only their linear addresses and wrapping differ.
      return "the handler at " + address_of(verdict.handler->address) + " is read " +
             a20_side(*verdict.first_added, "after") + " and " + a20_side(*verdict.first_gone, "before") +
             ": they are two headers";
    case Verdict::RELOADED: return reloaded_text(verdict);
    case Verdict::MENDED: return mended_text(verdict);
    case Verdict::HIDDEN: return hidden_text(verdict);
    case Verdict::CUT: return cut_text(verdict);
    case Verdict::UNHOOKED: return unhooked_text(verdict);
    case Verdict::FREED: return freed_text(verdict);
    case Verdict::ERASED:
      // Verb, noun and pronoun change together with the number of handlers, so each form is
      // written out whole.
      return gone_ones(verdict) + (verdict.gone.size() == 1 ? " is gone: its header no longer carries"
                                                            : " are gone: their headers no longer carry") +
             " the signature";
    case Verdict::UNKNOWN:
      return gone_ones(verdict) + " counted before cannot be told: the dump after does not hold " +
             (verdict.gone.size() == 1 ? "its header" : "their headers");
    case Verdict::DANGLING: return dangling_text(verdict);
    case Verdict::ADDED: return added_text(verdict);
    case Verdict::UNITS:
      // units is the count now and old_units the one before.
      return who_text(*verdict.handler) + " counts " + units_text(verdict.units) + " now, " +
             std::to_string(verdict.old_units) + " before";
    case Verdict::END: {
      // A loop named by the handler that closes it.
      const auto end_of = [](const EndRecord& end, const Owner& owner, const std::optional<HandlerFacts>& closer) {
        // Without a closer, or for an end that is no loop, the general sentence serves.
        if (end.reason != EndRecord::LOOP || !closer) return end_sentence(end, owner);
        return who_text(*closer) + " links back to handler " + std::to_string(end.index) + " at " +
               address_of(end.address) + " (a loop)";
      };
      // For this kind last and prev hold the handlers that close the new and the old loop; prev is
      // not the neighbour of a gap here.
      return "the end changed: now " + end_of(verdict.end, verdict.end_owner, verdict.last) + "; before, " +
             end_of(verdict.old_end, verdict.old_end_owner, verdict.prev);
    }
    case Verdict::WHOLE:
      return "the chain is whole: the same " + count_text(verdict.handlers, verdict.units) + ", reached at other addresses";
    case Verdict::UNCHANGED:
      // An empty chain gets its own wording, since "the same 0 handlers with 0 units" would say
      // little.
      return verdict.handlers == 0 ? std::string("the chain is unchanged: no handler is counted")
                                   : "the chain is unchanged: the same " + count_text(verdict.handlers, verdict.units);
  }
  return "";
}

}  // namespace census_report
