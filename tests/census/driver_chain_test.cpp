#include "census/driver_chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/census/case_groups.h"
#include "tests/census/walk_cases.h"
#include "tools/image/byte_reads.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census::walk_driver_chain;
using census_image::AddressSpace;
using census_image::ImageBuilder;

std::string text(FarPtr at) { return census_cases::far_text(at); }

uint16_t walk(const ImageBuilder& image, uint16_t number = 0x66) {
  return walk_driver_chain(number, AddressSpace(image.bytes()).memory());
}

const FarPtr A = census_cases::WALK_A;
const FarPtr B = census_cases::WALK_B;
const FarPtr C = census_cases::WALK_C;
const FarPtr D = census_cases::WALK_D;
const FarPtr NOWHERE = census_cases::WALK_NOWHERE;

TEST(VectorEntryAddress, MultipliesBy4InSixteenBitsAndSignExtends) {
  const std::pair<uint16_t, FarPtr> cases[] = {
      {0x00, make_far_ptr(0x0000, 0x0000)}, {0x66, make_far_ptr(0x0000, 0x0198)},
      {0xFF, make_far_ptr(0x0000, 0x03FC)}, {0x100, make_far_ptr(0x0000, 0x0400)},
      {0x1FFF, make_far_ptr(0x0000, 0x7FFC)}, {0x2000, make_far_ptr(0xFFFF, 0x8000)},
      {0x3FFF, make_far_ptr(0xFFFF, 0xFFFC)}, {0xFFFF, make_far_ptr(0xFFFF, 0xFFFC)},
      {0x4066, make_far_ptr(0x0000, 0x0198)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(census::vector_entry_address(c.first)), text(c.second))
        << "vector 0x" << std::hex << c.first;
  }
}

uint16_t walk_built(const census_cases::WalkCase& c) {
  ImageBuilder image;
  c.build(image);
  return walk(image, c.vector);
}

class WalkDriverChainCases : public testing::TestWithParam<std::string> {};

TEST_P(WalkDriverChainCases, GivesTheTotal) {
  for (const census_cases::WalkCase& c : census_cases::walk_cases(GetParam())) {
    EXPECT_EQ(walk_built(c), c.total) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, WalkDriverChainCases,
                         testing::ValuesIn(census_cases::group_names(census_cases::walk_groups())),
                         census_cases::GroupTestName());

// A driver that leaves while the walk goes round a loop: from the n-th time
// its signature's first byte is read, that byte is spoiled.
class LeavingDriverMemory : public census_image::ByteReads<LeavingDriverMemory> {
 public:
  LeavingDriverMemory(platform::RealModeMemory memory, FarPtr handler, int present_reads)
      : memory_(memory), signature_(census::plus(handler, census::SIGNATURE_OFFSET)), left_(present_reads) {}

  uint8_t read_byte(FarPtr at) const {
    if (at != signature_) return memory_.read_byte(at);
    return left_-- > 0 ? memory_.read_byte(at) : static_cast<uint8_t>('k');
  }

 private:
  platform::RealModeMemory memory_;
  FarPtr signature_;
  mutable int left_;
};

// A -> B -> C -> A: the first round reads B's signature twice before it
// finds the loop, the count of the loop's handlers a third time.
TEST(WalkDriverChain, SecondRoundOverALoopEndsWhereADriverLeft) {
  ImageBuilder image;
  image.put_chain(0x66, {A, B, C}, {1, 2, 4}, A);
  AddressSpace space(image.bytes());
  const struct {
    int present_reads;
    uint16_t expected;
  } cases[] = {{3, 7}, {2, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(walk_driver_chain(0x66, LeavingDriverMemory(space.memory(), B, c.present_reads)), c.expected)
        << "B present for " << c.present_reads << " reads of its signature";
  }
}

// Records, in order, every address that the walk reads.
class RecordingMemory : public census_image::ByteReads<RecordingMemory> {
 public:
  explicit RecordingMemory(platform::RealModeMemory memory) : memory_(memory) {}

  uint8_t read_byte(FarPtr at) const {
    reads_.push_back(at);
    return memory_.read_byte(at);
  }

  std::vector<std::string> reads() const {
    std::vector<std::string> out;
    for (FarPtr at : reads_) out.push_back(text(at));
    return out;
  }

 private:
  platform::RealModeMemory memory_;
  mutable std::vector<FarPtr> reads_;
};

std::vector<std::string> span(FarPtr from, uint16_t count) {
  std::vector<std::string> out;
  for (uint16_t i = 0; i < count; ++i) out.push_back(text(census::plus(from, i)));
  return out;
}

std::vector<std::string> header_reads(FarPtr handler) {
  std::vector<std::string> out = span(census::plus(handler, 14), 10);
  for (const auto& part : {span(census::plus(handler, 13), 1), span(census::plus(handler, 5), 4)}) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// On a chain that does not loop, the reads are the vector entry, then for
// each recognised header its signature, count and link, then at most the
// ten signature bytes of the handler that ends the walk.
TEST(WalkDriverChain, ReadsOnlyTheHeaderFieldsInOrder) {
  const FarPtr end_of_segment = make_far_ptr(0x5000, 0xFFF0);
  ImageBuilder image;
  image.put_chain(0x66, {A, end_of_segment}, {1, 2}, NOWHERE);
  AddressSpace space(image.bytes());
  RecordingMemory memory(space.memory());
  EXPECT_EQ(walk_driver_chain(0x66, memory), 3);

  std::vector<std::string> expected = span(make_far_ptr(0, 0x198), 4);
  for (FarPtr handler : {A, end_of_segment}) {
    const std::vector<std::string> reads = header_reads(handler);
    expected.insert(expected.end(), reads.begin(), reads.end());
  }
  const std::vector<std::string> last = span(census::plus(NOWHERE, 14), 10);
  const std::vector<std::string> reads = memory.reads();
  ASSERT_GE(reads.size(), expected.size());
  ASSERT_LE(reads.size(), expected.size() + last.size());
  EXPECT_EQ(std::vector<std::string>(reads.begin(), reads.begin() + static_cast<long>(expected.size())), expected);
  for (size_t i = expected.size(); i < reads.size(); ++i) EXPECT_EQ(reads[i], last[i - expected.size()]);
  EXPECT_EQ(header_reads(end_of_segment)[10], "5000:FFFD");
  EXPECT_EQ(header_reads(end_of_segment)[2], "5000:0000");
}

// Writes down each read the walk asks of a memory that reads several bytes
// at once and may lack some: "bytes S:O" for the ten of a signature, "byte",
// "link" for the others.
class CallLog {
 public:
  explicit CallLog(platform::RealModeMemory memory) : memory_(memory) {}

  uint8_t read_byte(FarPtr at) const {
    calls_.push_back("byte " + text(at));
    return memory_.read_byte(at);
  }
  FarPtr read_far_ptr(FarPtr at) const {
    calls_.push_back("link " + text(at));
    return memory_.read_far_ptr(at);
  }
  void read_bytes(FarPtr at, uint16_t count, uint8_t* out) const {
    calls_.push_back("bytes " + text(at) + (count == 10 ? "" : " of " + std::to_string(count)));
    memory_.read_bytes(at, count, out);
  }
  bool holds(FarPtr at, uint16_t length) const { return memory_.holds(at, length); }

  std::string calls() const {
    std::string out;
    for (const std::string& call : calls_) out += (out.empty() ? "" : ", ") + call;
    return out;
  }

 private:
  platform::RealModeMemory memory_;
  mutable std::vector<std::string> calls_;
};

// The signature is read as one run of ten bytes where the memory holds them
// all, wrapping round the end of its segment; where it lacks one, byte by
// byte up to the first that differs, so that a byte differing before the
// gap ends the walk without reading the gap.  A -> B -> nowhere, 1 + 2.
TEST(WalkDriverChain, ReadsTheSignatureAtOnceWhereTheMemoryHoldsItAll) {
  const FarPtr end_of_segment = make_far_ptr(0x5000, 0xFFF0);
  const uint32_t b_linear = 0x4D5C0;
  const std::string a_and_vector =
      "link 0000:0198, bytes 1A2B:010E, byte 1A2B:010D, link 1A2B:0105, ";
  const struct {
    const char* name;
    FarPtr b;
    std::string b_signature;
    std::vector<platform::LinearRange> holes;
    std::string calls;
    uint16_t total;
    uint32_t hole_read;  // 0: none
  } cases[] = {
      {"all held", B, "KVR DRIVER", {},
       a_and_vector + "bytes 4D3C:020E, byte 4D3C:020D, link 4D3C:0205, bytes 0C00:004E", 3, 0},
      {"B's signature round the end of its segment", end_of_segment, "KVR DRIVER", {},
       a_and_vector + "bytes 5000:FFFE, byte 5000:FFFD, link 5000:FFF5, bytes 0C00:004E", 3, 0},
      {"B's second byte differs, its third is missing", B, "KXR DRIVER", {{b_linear + 16, b_linear + 0xFF}},
       a_and_vector + "byte 4D3C:020E, byte 4D3C:020F", 1, 0},
      {"B's two bytes before a gap are alike", B, "KVR DRIVER", {{b_linear + 16, b_linear + 0xFF}},
       a_and_vector + "byte 4D3C:020E, byte 4D3C:020F, byte 4D3C:0210", 1, b_linear + 16},
      {"a gap after B's signature", B, "KVR DRIVER", {{b_linear + 24, b_linear + 0xFF}},
       a_and_vector + "bytes 4D3C:020E, byte 4D3C:020D, link 4D3C:0205, bytes 0C00:004E", 3, 0},
  };
  for (const auto& c : cases) {
    ImageBuilder image;
    image.put_chain(0x66, {A, c.b}, {1, 2}, NOWHERE).put_header(c.b, 2, NOWHERE, c.b_signature);
    const AddressSpace space(image.bytes(), c.holes);
    const CallLog memory(space.memory());
    EXPECT_EQ(walk_driver_chain(0x66, memory), c.total) << c.name;
    EXPECT_EQ(memory.calls(), c.calls) << c.name;
    EXPECT_EQ(space.memory().hole_read(), c.hole_read != 0) << c.name;
    EXPECT_EQ(space.memory().first_hole(), c.hole_read) << c.name;
  }
}

// Writes down what the walk tells its observer, one entry per step.
struct EventLog {
  std::vector<std::string>* events;
  void counted(FarPtr handler, uint8_t units, uint16_t total) {
    events->push_back(text(handler) + " +" + std::to_string(units) + " =" + std::to_string(total));
  }
  void second_round() { events->push_back("second round"); }
  void ended_at(FarPtr handler) { events->push_back("ended at " + text(handler)); }
  void looped_back_to(FarPtr handler, uint32_t index) {
    events->push_back("back to " + text(handler) + " #" + std::to_string(index));
  }
};

std::string joined(const std::vector<std::string>& events) {
  std::string out;
  for (const std::string& e : events) out += (out.empty() ? "" : ", ") + e;
  return out;
}

// The observer sees the walk as it goes: each round's counts, the start of
// a loop's second round, and how the walk ended.
TEST(WalkDriverChain, TellsItsObserverEachStep) {
  const struct {
    const char* name;
    std::function<void(ImageBuilder&)> build;
    std::string events;
  } cases[] = {
      {"no driver", [](ImageBuilder& m) { m.set_vector(0x66, NOWHERE); }, "ended at 0C00:0040"},
      {"A -> B -> end", [](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {200, 100}, NOWHERE); },
       "1A2B:0100 +200 =200, 4D3C:0200 +100 =300, ended at 0C00:0040"},
      {"A -> A", [](ImageBuilder& m) { m.put_chain(0x66, {A}, {9}, A); },
       "1A2B:0100 +9 =9, second round, 1A2B:0100 +9 =9, back to 1A2B:0100 #0"},
      {"A -> B -> C -> B", [](ImageBuilder& m) { m.put_chain(0x66, {A, B, C}, {1, 2, 4}, B); },
       "1A2B:0100 +1 =1, 4D3C:0200 +2 =3, 2000:0010 +4 =7, "
       "second round, 1A2B:0100 +1 =1, 4D3C:0200 +2 =3, 2000:0010 +4 =7, back to 4D3C:0200 #1"},
  };
  for (const auto& c : cases) {
    ImageBuilder image;
    c.build(image);
    std::vector<std::string> events;
    walk_driver_chain(0x66, AddressSpace(image.bytes()).memory(), EventLog{&events});
    EXPECT_EQ(joined(events), c.events) << c.name;
  }
}

// Where a driver leaves between the rounds, the second round ends at it.
TEST(WalkDriverChain, TellsItsObserverWhereTheSecondRoundEnded) {
  ImageBuilder image;
  image.put_chain(0x66, {A, B, C}, {1, 2, 4}, A);
  AddressSpace space(image.bytes());
  std::vector<std::string> events;
  EXPECT_EQ(walk_driver_chain(0x66, LeavingDriverMemory(space.memory(), B, 2), EventLog{&events}), 1);
  EXPECT_EQ(joined(events),
            "1A2B:0100 +1 =1, 4D3C:0200 +2 =3, 2000:0010 +4 =7, 1A2B:0100 +1 =8, 4D3C:0200 +2 =10, "
            "2000:0010 +4 =14, second round, 1A2B:0100 +1 =1, ended at 4D3C:0200");
}

// The observer changes nothing the walk reads.
TEST(WalkDriverChain, ReadsTheSameWithAnObserver) {
  ImageBuilder image;
  image.put_chain(0x66, {A, B, C}, {1, 2, 4}, B);
  AddressSpace space(image.bytes());
  RecordingMemory plain(space.memory()), observed(space.memory());
  std::vector<std::string> events;
  EXPECT_EQ(walk_driver_chain(0x66, plain), walk_driver_chain(0x66, observed, EventLog{&events}));
  EXPECT_EQ(plain.reads(), observed.reads());
}

// A header whose link and signature lie past FFFFh, read from its segment's
// start; the next segment, where a walk that carried would look, holds
// nothing.
const FarPtr AT_SEGMENT_END = make_far_ptr(0x5000, 0xFFF9);

// The walk from a handler is the census's walk from a vector entry that
// holds it: the same total on chains that end and chains that loop.
TEST(WalkChainFrom, WalksAsTheCensusWalksFromTheEntry) {
  const struct {
    const char* name;
    std::function<void(ImageBuilder&)> build;
    FarPtr first;
    uint16_t total;
  } cases[] = {
      {"no header there", [](ImageBuilder&) {}, NOWHERE, 0},
      {"a chain to a spoiled signature",
       [](ImageBuilder& m) { m.put_header(A, 200, B).put_header(B, 100, C).put_header(C, 9, D, "KVR DRIVEr"); }, A, 300},
      {"a chain whose first header wraps round offset FFFFh",
       [](ImageBuilder& m) { m.put_header(AT_SEGMENT_END, 255, C).put_header(C, 255, NOWHERE); }, AT_SEGMENT_END, 510},
      {"a loop back to its second", [](ImageBuilder& m) { m.put_header(A, 1, B).put_header(B, 2, C).put_header(C, 4, B); },
       A, 7},
      {"a handler linking to itself", [](ImageBuilder& m) { m.put_header(D, 3, D); }, D, 3},
  };
  for (const auto& c : cases) {
    ImageBuilder image;
    c.build(image);
    AddressSpace space(image.bytes());
    EXPECT_EQ(census::walk_chain_from(c.first, space.memory()), c.total) << c.name;
    image.set_vector(0x66, c.first);
    AddressSpace hooked(image.bytes());
    EXPECT_EQ(walk_driver_chain(0x66, hooked.memory()), c.total) << c.name;
  }
}

}  // namespace
