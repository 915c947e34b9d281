// The comparison of two walks of one machine: handlers paired by the linear
// address of their header, each pair's change, and the verdict's lines,
// over before and after images built here.
#include "report/chain_compare.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "report/address_text.h"
#include "report/compare_sentences.h"
#include "report/walk_facts.h"
#include "tests/report/compare_invariants.h"
#include "tests/report/compare_machines.h"
#include "tests/report/dos_machine.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::AddressSpace;
using census_image::ImageBuilder;
using census_report::Comparison;
using census_report::HandlerPair;
using census_report::WalkFacts;
using census_test::PairLine;

// A dump of at most 1 MiB answers past it with the bytes 1 MiB lower.
census_report::ImageLabel label_of(const ImageBuilder& image) {
  return census_report::ImageLabel{"", "raw", {}, image.bytes().size() <= 0x100000};
}

WalkFacts walk_of(const ImageBuilder& image, uint16_t number = 0x66) {
  AddressSpace space(image.bytes());
  return census_report::record_walk(number, space.memory(), label_of(image));
}

Comparison compare(const ImageBuilder& before, const ImageBuilder& after,
                   const std::vector<platform::LinearRange>& after_holes = {}) {
  const WalkFacts old_walk = walk_of(before);
  AddressSpace space(after.bytes(), after_holes);
  const WalkFacts new_walk = census_report::record_walk(0x66, space.memory(), label_of(after));
  return census_report::compare_walks(old_walk, new_walk,
                                      census_report::standings_in(space.memory(), old_walk, label_of(after).wraps_at_1mib));
}

std::string address_or_nothing(const std::optional<census_report::HandlerFacts>& handler) {
  return handler ? census_report::address_text(handler->address).text : "";
}

std::vector<PairLine> pair_lines(const Comparison& comparison) {
  std::vector<PairLine> lines;
  for (const HandlerPair& pair : comparison.pairs) {
    lines.push_back(
        PairLine{census_report::change_name(pair.change), address_or_nothing(pair.before), address_or_nothing(pair.after)});
  }
  return lines;
}

std::vector<std::string> verdict_lines(const Comparison& comparison) {
  std::vector<std::string> lines;
  for (const census_report::Verdict& verdict : comparison.verdicts) lines.push_back(census_report::verdict_text(verdict));
  return lines;
}

std::vector<std::string> verdict_kinds(const Comparison& comparison) {
  std::vector<std::string> kinds;
  for (const census_report::Verdict& verdict : comparison.verdicts) {
    kinds.push_back(census_report::verdict_kind_name(verdict.kind));
  }
  return kinds;
}

std::vector<std::string> shown(const std::vector<PairLine>& lines) {
  std::vector<std::string> out;
  for (const PairLine& line : lines) out.push_back(line.change + " " + line.before + " / " + line.after);
  return out;
}

TEST(ChainCompare, EachWayOfLoadingADriverGivesItsChangesAndVerdict) {
  for (const census_test::CompareCase& c : census_test::compare_cases()) {
    SCOPED_TRACE(c.name);
    const Comparison comparison = compare(c.before(), c.after(), c.after_holes);
    EXPECT_EQ(shown(pair_lines(comparison)), shown(c.pairs));
    EXPECT_EQ(verdict_lines(comparison), c.verdict);
    EXPECT_EQ(verdict_kinds(comparison), c.verdict_kinds);
  }
}

TEST(ChainCompare, EachSideKeepsItsOwnPositionOwnerAndUnits) {
  const Comparison comparison = compare(census_test::machine_before(), census_test::with_newdrv(census_test::ALPHA));
  ASSERT_EQ(comparison.pairs.size(), 3u);
  const HandlerPair& added = comparison.pairs[0];
  EXPECT_FALSE(added.before);
  EXPECT_EQ(added.after->position, 0u);
  EXPECT_STREQ(added.after->owner.name, "NEWDRV");
  EXPECT_EQ(added.after->units, 7);
  EXPECT_EQ(added.after->linear, 0x1C40u);
  const HandlerPair& beta = comparison.pairs[2];
  EXPECT_EQ(beta.before->position, 1u);
  EXPECT_EQ(beta.after->position, 2u);
  EXPECT_STREQ(beta.before->owner.name, "BETA");
  EXPECT_EQ(beta.after->units, 100);
  EXPECT_EQ(beta.after->link, census_test::BIOS);
}

// X at 3000:0000 links to Y, Y to X at 2F00:1000 (the same bytes), whose
// link leads to Y again: the counted round is X, Y, X, and the two
// occurrences of X pair in order.
TEST(ChainCompare, AHeaderReachedTwicePairsItsOccurrencesInOrder) {
  const FarPtr x = make_far_ptr(0x3000, 0x0000);
  const FarPtr x_again = make_far_ptr(0x2F00, 0x1000);
  const FarPtr y = make_far_ptr(0x4000, 0x0000);
  ImageBuilder before;
  before.set_vector(0x66, x).put_header(x, 1, y).put_header(y, 2, x_again);
  ImageBuilder after = before;
  const FarPtr added = make_far_ptr(0x5000, 0x0000);
  after.set_vector(0x66, added).put_header(added, 4, x);

  const WalkFacts walk = walk_of(before);
  ASSERT_EQ(walk.handlers.size(), 3u);
  EXPECT_EQ(walk.total, 4);
  const Comparison comparison = census_report::compare_walks(walk, walk_of(after));
  EXPECT_EQ(shown(pair_lines(comparison)), shown({{"added", "", "5000:0000"},
                                                  {"kept", "3000:0000", "3000:0000"},
                                                  {"kept", "4000:0000", "4000:0000"},
                                                  {"kept", "2F00:1000", "2F00:1000"}}));
  for (size_t i = 1; i < comparison.pairs.size(); ++i) {
    EXPECT_EQ(comparison.pairs[i].before->position, i - 1);
    EXPECT_EQ(comparison.pairs[i].after->position, i);
  }
  EXPECT_EQ(verdict_lines(comparison),
            std::vector<std::string>{"the handler at 5000:0000 with 4 units is added at the head: it links to "
                                     "3000:0000, "
                                     "which held the vector before"});
}

// Handlers only before are placed ahead of the next handler both walks
// share; a handler added between two kept ones stands where it is linked.
TEST(ChainCompare, PairsFollowTheWalkAfterWithTheGoneWhereTheyStood) {
  const std::vector<FarPtr> h = census_image::packed_handlers(5, 0x30000);
  ImageBuilder before;
  before.put_chain(0x66, {h[0], h[1], h[2], h[3]}, {1, 2, 3, 4}, census_test::BIOS);
  ImageBuilder after;
  after.put_chain(0x66, {h[0], h[4], h[3]}, {1, 5, 4}, census_test::BIOS);
  EXPECT_EQ(shown(pair_lines(compare(before, after))), shown({{"kept", "3000:0000", "3000:0000"},
                                                              {"added", "", "3006:0000"},
                                                              {"gone", "3001:0008", ""},
                                                              {"gone", "3003:0000", ""},
                                                              {"kept", "3004:0008", "3004:0008"}}));
  EXPECT_EQ(verdict_lines(compare(before, after)),
            (std::vector<std::string>{"2 handlers with 5 units from the handler at 3001:0008 on are gone: their "
                                      "headers no longer carry the signature",
                                      "the handler at 3006:0000 with 5 units is added after the handler at 3000:0000: "
                                      "it links "
                                      "to 3004:0008, where the handler at 3003:0000 linked"}));
}

// Beyond a hole nothing can be told: the handlers only on the other side
// are unknown, not gone or added.
TEST(ChainCompare, AHoleInOneDumpLeavesTheRestUnknown) {
  ImageBuilder before = census_test::machine_before();
  WalkFacts after = walk_of(census_test::with_newdrv(census_test::ALPHA));
  after.handlers.resize(2);  // the walk after entered a hole at BETA
  after.end.reason = census_report::EndRecord::NOT_IN_DUMP;
  after.end.address = census_test::BETA;
  const Comparison comparison = census_report::compare_walks(walk_of(before), after);
  EXPECT_EQ(shown(pair_lines(comparison)),
            shown({{"added", "", "01B4:0100"}, {"kept", "0172:0100", "0172:0100"}, {"unknown", "0193:0100", ""}}));
  EXPECT_EQ(verdict_lines(comparison),
            (std::vector<std::string>{"the dump after does not hold the header at 0193:0100: "
                                      "what lies beyond it cannot be compared",
                                      "NEWDRV at 01B4:0100 with 7 units is added at the head: it links to 0172:0100, "
                                      "which held the vector before"}));
  EXPECT_EQ(comparison.verdicts[0].gone, std::vector<uint32_t>{1});
}

TEST(ChainCompare, ALoopBeforeThatStaysTheSameIsNoVerdict) {
  ImageBuilder before;
  before.put_chain(0x66, {census_test::ALPHA, census_test::BETA}, {5, 7}, census_test::ALPHA);
  const Comparison comparison = compare(before, before);
  EXPECT_EQ(verdict_lines(comparison),
            std::vector<std::string>{"the chain is unchanged: the same 2 handlers with 12 units"});
}

// A chain through `length` random headers of a pool of eight places, some
// the same bytes reached by two segment:offset forms, some unsigned; its
// links may lead back into it.
ImageBuilder random_machine(std::mt19937& random) {
  static const FarPtr pool[] = {make_far_ptr(0x3000, 0x0000), make_far_ptr(0x2F00, 0x1000),
                                make_far_ptr(0x3100, 0x0000), make_far_ptr(0x3200, 0x0010),
                                make_far_ptr(0x3201, 0x0000), make_far_ptr(0x3300, 0x0000),
                                make_far_ptr(0x3400, 0x0000), make_far_ptr(0x3500, 0x0000)};
  auto any = [&] { return pool[random() % 8]; };
  ImageBuilder image;
  image.set_vector(0x66, any());
  for (const FarPtr at : pool) {
    image.put_header(at, static_cast<uint8_t>(random() % 4), any(), random() % 5 == 0 ? "KVR DRIVEr" : "KVR DRIVER");
  }
  return image;
}

// Whatever the two chains, each handler of each walk stands in exactly one
// pair, the walk after's in its order, and a pair's two sides are one header.
TEST(ChainCompare, EveryHandlerStandsInOnePairOnRandomChains) {
  std::mt19937 random(20261226);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const WalkFacts before = walk_of(random_machine(random));
    const WalkFacts after = walk_of(random_machine(random));
    const Comparison comparison = census_report::compare_walks(before, after);
    std::vector<int> seen_before(before.handlers.size(), 0);
    uint32_t next_after = 0;
    for (const HandlerPair& pair : comparison.pairs) {
      if (pair.before) ++seen_before[pair.before->position];
      if (pair.after) {
        EXPECT_EQ(pair.after->position, next_after++);
      }
      const bool both = pair.before && pair.after;
      EXPECT_EQ(both, pair.change == census_report::Change::KEPT || pair.change == census_report::Change::UNITS);
      if (both) {
        EXPECT_EQ(pair.before->linear, pair.after->linear);
        EXPECT_EQ(pair.change == census_report::Change::KEPT, pair.before->units == pair.after->units);
      }
    }
    EXPECT_EQ(next_after, after.handlers.size());
    EXPECT_EQ(seen_before, std::vector<int>(before.handlers.size(), 1));
    for (const std::string& line : verdict_lines(comparison)) EXPECT_FALSE(line.empty());
  }
}

// A random machine with a DOS arena: a pool of headers in blocks that are
// free, a program's, KVRDUMP's or DOS's, some reached at two
// segment:offset forms, one past 1 MiB; each signed, nearly signed or not,
// linked into the pool, to the BIOS, to 0000:0000 or to itself.  The
// machine after is the one before changed here and there, or a new one.
struct RandomMachine {
  static constexpr int PLACES = 10;
  static constexpr int BLOCKS = 6;
  bool holds_hma = false;
  FarPtr vector{0, 0};
  uint16_t block_owner[BLOCKS] = {};
  uint8_t units[PLACES] = {};
  int link[PLACES] = {};  // a place, or -1 the BIOS, -2 a null link
  int signature[PLACES] = {};  // 0 signed, 1 nearly, 2 not
  std::vector<platform::LinearRange> holes;
};

const FarPtr RANDOM_PLACES[RandomMachine::PLACES] = {
    make_far_ptr(0x1001, 0x0000), make_far_ptr(0x1000, 0x0010), make_far_ptr(0x2001, 0x0100),
    make_far_ptr(0x3001, 0x0000), make_far_ptr(0x3101, 0x0000), make_far_ptr(0x4001, 0x0200),
    make_far_ptr(0x5001, 0x0000), make_far_ptr(0x6001, 0x0000), make_far_ptr(0x6101, 0x0000),
    make_far_ptr(0xFFFF, 0x0100)};

FarPtr place_or_end(int link, int self) {
  if (link == -1) return census_test::BIOS;
  if (link == -2) return make_far_ptr(0, 0);
  return RANDOM_PLACES[link < 0 ? self : link];
}

void shuffle_some(RandomMachine& machine, std::mt19937& random, int changes) {
  auto place = [&] { return static_cast<int>(random() % RandomMachine::PLACES); };
  for (int i = 0; i < changes; ++i) {
    switch (random() % 6) {
      case 0: machine.vector = RANDOM_PLACES[place()]; break;
      case 1: machine.link[place()] = static_cast<int>(random() % (RandomMachine::PLACES + 2)) - 2; break;
      case 2: machine.signature[place()] = static_cast<int>(random() % 3 == 0 ? random() % 3 : 0); break;
      case 3: machine.units[place()] = static_cast<uint8_t>(random() % 6); break;
      case 4: {
        static const uint16_t owners[] = {0x0000, 0x0000, 0x7777, 0x6201, 0x0008};
        machine.block_owner[random() % RandomMachine::BLOCKS] = owners[random() % 5];
        break;
      }
      case 5: machine.holds_hma = !machine.holds_hma; break;
    }
  }
  if (random() % 12 == 0) {
    const uint32_t first = static_cast<uint32_t>(random() % 0x70000);
    machine.holes = {platform::LinearRange{first, first + 0x100 + static_cast<uint32_t>(random() % 0x8000)}};
  } else if (random() % 3 == 0) {
    machine.holes.clear();
  }
}

RandomMachine random_arena_machine(std::mt19937& random) {
  RandomMachine machine;
  for (uint16_t& owner : machine.block_owner) owner = random() % 3 == 0 ? 0 : 0x7777;
  for (int i = 0; i < RandomMachine::PLACES; ++i) {
    machine.units[i] = static_cast<uint8_t>(random() % 6);
    machine.link[i] = static_cast<int>(random() % (RandomMachine::PLACES + 2)) - 2;
    machine.signature[i] = random() % 5 == 0 ? static_cast<int>(1 + random() % 2) : 0;
  }
  machine.vector = RANDOM_PLACES[random() % RandomMachine::PLACES];
  machine.holds_hma = random() % 2 == 0;
  return machine;
}

ImageBuilder image_of(const RandomMachine& machine) {
  ImageBuilder image(machine.holds_hma ? 0x10FFF0 : 0x100000);
  census_test::put_list_of_lists(image, 0x0826, 0x0FFF, 0xFFFF);
  std::vector<census_test::Block> blocks;
  // Two blocks of one program, so that it can be loaded again in the other.
  static const char* const names[] = {"ALPHA", "BETA", "ALPHA", "DELTA", "EMM386", "KVRDUMP"};
  for (int b = 0; b < RandomMachine::BLOCKS; ++b) {
    const uint16_t paragraph = static_cast<uint16_t>(0x0FFF + 0x1000 * b);
    const uint16_t owner = machine.block_owner[b] == 0x7777 ? static_cast<uint16_t>(paragraph + 1) : machine.block_owner[b];
    blocks.push_back({paragraph, b + 1 == RandomMachine::BLOCKS ? 'Z' : 'M', owner, 0x0FFF, names[b]});
  }
  census_test::put_blocks(image, blocks);
  image.set_vector(0x66, machine.vector);
  static const char* const signatures[] = {"KVR DRIVER", "KVR DRIVEr", "NOT SIGNED"};
  for (int i = 0; i < RandomMachine::PLACES; ++i) {
    if (i == 1) continue;  // place 1 is place 0's header reached by another form
    image.put_header(RANDOM_PLACES[i], machine.units[i], place_or_end(machine.link[i], i), signatures[machine.signature[i]]);
  }
  return image;
}

// Whatever the two machines, the comparison keeps its invariants
// (tests/report/compare_invariants.h).
TEST(ChainCompare, KeepsItsInvariantsOverRandomPairs) {
  std::mt19937 random(20270105);
  for (int round = 0; round < 10000; ++round) {
    RandomMachine old_machine = random_arena_machine(random);
    RandomMachine new_machine = random() % 4 == 0 ? random_arena_machine(random) : old_machine;
    shuffle_some(new_machine, random, 1 + static_cast<int>(random() % 4));
    const ImageBuilder before = image_of(old_machine), after = image_of(new_machine);
    AddressSpace old_space(before.bytes(), old_machine.holes), new_space(after.bytes(), new_machine.holes);
    const WalkFacts old_walk = census_report::record_walk(0x66, old_space.memory(), label_of(before));
    const WalkFacts new_walk = census_report::record_walk(0x66, new_space.memory(), label_of(after));
    const Comparison comparison = census_report::compare_walks(
        old_walk, new_walk, census_report::standings_in(new_space.memory(), old_walk, label_of(after).wraps_at_1mib));
    const std::string broken = census_test::broken_invariant(old_walk, new_walk, comparison);
    ASSERT_EQ(broken, "") << "round " << round << ": " << census_test::written_text([&](FILE* out) {
      census_report::write_comparison(out, census_report::ComparisonFormat::TEXT, old_walk, new_walk, comparison);
    });
  }
}

// A spoiled header put in front of a long chain hides all of it.
TEST(ChainCompare, ANearMissHidesALongChain) {
  const size_t count = 20000;
  const std::vector<FarPtr> handlers = census_image::packed_handlers(count, 0x10000);
  ImageBuilder before;
  before.put_chain(0x66, handlers, std::vector<uint8_t>(count, 3), census_test::BIOS);
  ImageBuilder after = before;
  const FarPtr spoiled = make_far_ptr(0x9000, 0x0000);
  after.set_vector(0x66, spoiled).put_header(spoiled, 1, handlers.front(), "KVR DRIVEr");
  const Comparison comparison = compare(before, after);
  EXPECT_EQ(comparison.pairs.size(), count);
  EXPECT_EQ(verdict_lines(comparison),
            std::vector<std::string>{"the vector holds 9000:0000 now, not 1000:0000, and the walk now ends at the "
                                     "header at 9000:0000, which nearly carries the signature (a near miss): 20000 "
                                     "handlers with 60000 units from the handler at 1000:0000 on counted before are "
                                     "no longer counted"});
}

// census-report(1) gives each rule as the code states it: its kind, when
// it is said and its sentence.
TEST(ChainCompare, TheManualGivesEveryVerdictRule) {
  std::ifstream file(CENSUS_REPORT_MAN_PAGE);
  ASSERT_TRUE(file) << CENSUS_REPORT_MAN_PAGE;
  std::string page, line;
  while (std::getline(file, line)) {
    if (line == ".br") continue;
    page += line + "\n";
  }
  std::string plain;  // the text with troff's minus signs and quotes as typed
  for (size_t i = 0; i < page.size(); ++i) {
    if (page.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else if (page.compare(i, 4, "\\(lq") == 0 || page.compare(i, 4, "\\(rq") == 0) {
      plain += '"';
      i += 3;
    } else {
      plain += page[i];
    }
  }
  for (size_t r = 0; r < census_report::VERDICT_RULE_COUNT; ++r) {
    const census_report::VerdictRule& rule = census_report::VERDICT_RULES[r];
    SCOPED_TRACE(rule.name);
    const std::string entry = std::string(".TP\n.B ") + rule.name + "\nWhen " + rule.when + ":\n\"" + rule.sentence + "\"";
    EXPECT_NE(plain.find(entry), std::string::npos);
  }
}

TEST(ChainCompare, AnEmptyChainStaysEmpty) {
  EXPECT_EQ(verdict_lines(compare(ImageBuilder(), ImageBuilder())),
            std::vector<std::string>{"the chain is unchanged: no handler is counted"});
}

}  // namespace
