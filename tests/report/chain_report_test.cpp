// The chain report's text and JSON, written in process over built images
// and over a synthetic memory far larger than any image.
#include "tests/support/chain_report.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "census/driver_chain.h"
#include "tests/support/json_check.h"
#include "tests/support/report_json.h"
#include "tests/support/screen_lines.h"
#include "tests/support/written_text.h"
#include "tools/image/byte_reads.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::AddressSpace;
using census_image::ImageBuilder;
using census_report::ReportFormat;
using census_report::write_chain_report;

// Every operator new in this program is counted, so a test can tell that
// the listing allocates nothing per handler.
size_t allocations = 0;

// So is every block the C heap hands out (stdio's and the C library's own
// among them), so that what the listing itself takes is measured, not the
// process's lifetime peak: under AddressSanitizer through its allocator's
// hook, else in front of the C library's malloc.
size_t heap_allocations = 0;

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Declares the sanitizer runtime's hook installer by hand. The runtime calls the first function
// after it hands out a block, with the block's address and size, and the second before it takes
// one back.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
// Runs inside the allocator, so it must not allocate: raising a plain counter is all it does. The
// counter has no lock, so a count is exact only while a single thread allocates.
void count_heap_allocation(const volatile void*, size_t) { ++heap_allocations; }
// Releases leave the count as it is. A block taken and given back within the measured stretch
// therefore still shows as an allocation, where a count of live blocks would hide it.
void ignore_heap_release(const volatile void*) {}
// The initializer runs before main and so installs the hooks before any test starts. Blocks handed
// out earlier go uncounted, which does no harm: the tests compare two readings of the counter and
// never use its absolute value.
[[maybe_unused]] const int heap_hooks_installed = __sanitizer_install_malloc_and_free_hooks(count_heap_allocation, ignore_heap_release);
}  // namespace
#else
extern "C" {
// The C library's own entry points, reachable under these names in glibc. The replacements below
// must call them and not malloc, which would call itself without end. free is not replaced, since
// the blocks still come from the library's heap.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
// Defining malloc in the program puts it in front of the library's for the whole process, so that
// blocks taken inside stdio are counted too. The count goes up before the request is made, so a
// failed request counts as well.
void* malloc(size_t size) noexcept {
  ++heap_allocations;
  return __libc_malloc(size);
}
// Needs its own replacement: __libc_calloc goes to the library's heap directly and would not pass
// through the malloc above.
void* calloc(size_t count, size_t size) noexcept {
  ++heap_allocations;
  return __libc_calloc(count, size);
}
// Each call counts as one allocation, even where the block shrinks or stays in place, so a buffer
// that grows during the listing cannot go unnoticed.
void* realloc(void* p, size_t size) noexcept {
  ++heap_allocations;
  return __libc_realloc(p, size);
}
}
#endif

// Goes through malloc, so one new raises both counters. The standard library's default array form
// calls this operator, so arrays are counted as well.
void* operator new(size_t size) {
  ++allocations;
  // malloc(0) may return null, which would look like exhausted memory here, while operator new
  // must return a non-null pointer for size 0; hence the request for 1 byte.
  if (void* p = malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC takes the free() of what this operator new returned for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { free(p); }
// The sized form, which compilers may call since C++14. The size is not needed, as free finds the
// block's extent itself.
void operator delete(void* p, size_t) noexcept { free(p); }
#pragma GCC diagnostic pop

namespace {

// Takes any type with the reads the report needs, such as the hole-aware memory further down. For
// an ImageBuilder the plain overload below is chosen, since a non-template wins when both match
// exactly.
template <typename Memory>
std::string report_of(const Memory& memory, ReportFormat format, uint16_t number = 0x66) {
  return census_test::chain_report_text(memory, format, number);
}

// Lays the image out as an address space and calls the template above with that space's memory.
// The space is a named local, so it lives until the report's text is complete.
std::string report_of(const ImageBuilder& image, ReportFormat format, uint16_t number = 0x66) {
  AddressSpace space(image.bytes());
  return report_of(space.memory(), format, number);
}

// A linear address is segment * 16 + offset. A is 1A2B0h + 0100h = 1A3B0h, which the text shows as
// 01A3B0 and the JSON as 107440; B is 4D5C0h (316864), C is 20010h (131088) and NOWHERE is 0C040h
// (49216). A changed constant changes the expected strings throughout.
const FarPtr A = make_far_ptr(0x1A2B, 0x0100);
const FarPtr B = make_far_ptr(0x4D3C, 0x0200);
const FarPtr C = make_far_ptr(0x2000, 0x0010);
// Holds no signed header unless a test writes one there, so a link to it ends the walk for want of
// a signature.
const FarPtr NOWHERE = make_far_ptr(0x0C00, 0x0040);

// The entry of vector 66h lies at 66h * 4 = 198h. The units add up to 200 + 100 = 300, and the
// exit status keeps the low byte: 300 - 256 = 44. Six letters of "driver" differ in case from the
// signature, too many for a near miss, so no such line is expected.
TEST(ChainReport, TextListsEachCountedHandlerThenTheEnd) {
  ImageBuilder image;
  // The signature field starts at byte 14 of a header and is 10 bytes long, so these letters fill
  // bytes 14 to 23 exactly.
  image.put_chain(0x66, {A, B}, {200, 100}, NOWHERE).put_bytes(census::plus(NOWHERE, 14), "KVR driver");
  EXPECT_EQ(report_of(image, ReportFormat::TEXT),
            "vector 66h: entry 0000:0198 holds 1A2B:0100\n"
            "      #  handler    linear  units  total  owner\n"
            "      0  1A2B:0100  01A3B0    200    200  -\n"
            "      1  4D3C:0200  04D5C0    100    300  -\n"
            "end: 0C00:0040 (owner -) does not carry the signature:\n"
            "     4B 56 52 20 64 72 69 76 65 72 \"KVR driver\" "
            "is not \"KVR DRIVER\"\n"
            "arena: none found\n"
            "total 300, exit status 44\n");
}

// A memory that counts the reads of one handler's link: each walk that
// passes the handler reads it once.
class LinkReads {
 public:
  // Keeps the address of the link's first byte. The counter is taken by reference and stored as a
  // pointer, so the caller's variable must outlive this object and its copies.
  LinkReads(platform::RealModeMemory memory, FarPtr handler, size_t& reads)
      : memory_(memory), link_(census::plus(handler, census::LINK_OFFSET)), reads_(&reads) {}
  // Only the first of the link's four bytes raises the count, so reading the whole link adds one
  // and not four.
  uint8_t read_byte(FarPtr at) const {
    if (at == link_) ++*reads_;
    return memory_.read_byte(at);
  }
  // Built from read_byte so that a link read as a far pointer is counted too; handing the call to
  // memory_ would bypass the counter. Each word is put together low byte first, and census::plus
  // steps the address so that wrapping follows the census's own rule.
  FarPtr read_far_ptr(FarPtr at) const {
    return FarPtr{static_cast<uint16_t>(read_byte(at) | read_byte(census::plus(at, 1)) << 8),
                  static_cast<uint16_t>(read_byte(census::plus(at, 2)) | read_byte(census::plus(at, 3)) << 8)};
  }

 private:
  platform::RealModeMemory memory_;
  FarPtr link_;
  // A pointer, so that copies of this memory add to one count and the const reads can still raise
  // it.
  size_t* reads_;
};

// The report of an image walks the chain for its facts once, then once to
// list it: no silent report first, no walk again for the findings.  (A
// chain that loops is walked round twice by the census's own walk.)
TEST(ChainReport, AnImagesReportWalksItsChainTwiceInAll) {
  ImageBuilder image;
  image.put_chain(0x66, {A, B}, {200, 100}, NOWHERE);
  AddressSpace space(image.bytes());
  // The two formats are measured apart, each with a counter that starts at 0, so an extra walk in
  // one of them cannot hide in a sum.
  for (const ReportFormat format : {ReportFormat::TEXT, ReportFormat::JSON}) {
    size_t reads = 0;
    const census_report::ImageLabel label{"image", "raw", {}, true};
    FILE* out = tmpfile();
    ASSERT_NE(out, nullptr);
    census_report::write_chain_report(out, format, 0x66, LinkReads(space.memory(), B, reads), &label);
    fclose(out);
    EXPECT_EQ(reads, 2u);
  }
}

// Each handler is counted once though the chain has no end: 1 + 2 + 4 = 7. The end line names the
// handler by its position in the listing, so B, listed second, is handler 1.
TEST(ChainReport, TextNamesTheHandlerALoopLinksBackTo) {
  ImageBuilder image;
  image.put_chain(0x67, {A, B, C}, {1, 2, 4}, B);
  EXPECT_EQ(report_of(image, ReportFormat::TEXT, 0x67),
            "vector 67h: entry 0000:019C holds 1A2B:0100\n"
            "      #  handler    linear  units  total  owner\n"
            "      0  1A2B:0100  01A3B0      1      1  -\n"
            "      1  4D3C:0200  04D5C0      2      3  -\n"
            "      2  2000:0010  020010      4      7  -\n"
            "end: the last handler links back to handler 1 at 4D3C:0200 (a loop)\n"
            "arena: none found\n"
            "total 7, exit status 7\n");
}

// Compares the whole object character by character, so the order of the members and the spacing
// are fixed as well as the values. A member added to the report must be added to each case here
// and be accepted by the validator.
TEST(ChainReport, JsonHoldsExactlyTheDocumentedMembers) {
  const struct {
    const char* name;
    uint16_t number;
    std::function<void(ImageBuilder&)> build;
    std::string json;
  } cases[] = {
      {"typical run", 0x66, [](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {200, 100}, NOWHERE); },
       R"({"vector": 102, "entry": "0000:0198", "handlers": [{"address": "1A2B:0100", "linear": 107440, )"
       R"("unit_count": 200, "total": 200, "owner": null, "owner_kind": "outside", "wrapped": false}, {"address": "4D3C:0200", "linear": 316864, )"
       R"("unit_count": 100, "total": 300, "owner": null, "owner_kind": "outside", "wrapped": false}], "end": {"reason": "signature", "address": "0C00:0040", )"
       R"("owner": null, "owner_kind": "outside", "wrapped": false, "bytes": "00000000000000000000", "null_link": false, "near_miss": null, "beyond": null}, "findings": [], "total": 300, )"
       R"("status": 44, "arena": null})"},
      {"never hooked", 0x66, [](ImageBuilder&) {},
       R"({"vector": 102, "entry": "0000:0198", "handlers": [], "end": {"reason": "signature", )"
       R"("address": "0000:0000", "owner": null, "owner_kind": "outside", "wrapped": false, "bytes": "00000000000000000000", "null_link": true, "near_miss": null, )"
       R"("beyond": null}, "findings": [], "total": 0, "status": 0, "arena": null})"},
      {"a loop back to the second", 0x66, [](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {5, 7}, B); },
       R"({"vector": 102, "entry": "0000:0198", "handlers": [{"address": "1A2B:0100", "linear": 107440, )"
       R"("unit_count": 5, "total": 5, "owner": null, "owner_kind": "outside", "wrapped": false}, {"address": "4D3C:0200", "linear": 316864, "unit_count": 7, )"
       R"("total": 12, "owner": null, "owner_kind": "outside", "wrapped": false}], "end": {"reason": "loop", "address": "4D3C:0200", "owner": null, "owner_kind": "outside", "wrapped": false, "index": 1}, "findings": [], "total": 12, )"
       R"("status": 12, "arena": null})"},
      {"entry in segment FFFF, header across the segment's end, bytes in lower-case hex", 0x2000,
       [](ImageBuilder& m) {
         // The header starts 16 bytes before the end of segment FFFF and is 24 bytes long, so its
         // signature, from byte 14 on, lies across that end. In the string the k ends the second
         // hex escape, which leaves 2 + 8 = 10 bytes: exactly the field the report prints as
         // "abcd6b76722064726976".
         m.put_chain(0x2000, {make_far_ptr(0xFFFF, 0xFFF0)}, {255}, C).put_bytes(census::plus(C, 14), "\xAB\xCDkvr driv");
         m.set_vector(0, make_far_ptr(0xF000, 0xFF53));  // the vector table is not the HMA's: A20 on
       },
       R"({"vector": 8192, "entry": "FFFF:8000", "handlers": [{"address": "FFFF:FFF0", "linear": 1114080, )"
       R"("unit_count": 255, "total": 255, "owner": "HMA", "owner_kind": "hma", "wrapped": false}], "end": {"reason": "signature", "address": "2000:0010", )"
       R"("owner": null, "owner_kind": "outside", "wrapped": false, "bytes": "abcd6b76722064726976", "null_link": false, "near_miss": null, "beyond": null}, "findings": [], "total": 255, )"
       R"("status": 255, "arena": null})"},
      {"a near miss by two bytes, and a loop beyond it", 0x66,
       [](ImageBuilder& m) {
         // Two letters are wrong. The A is byte 14 + 8 = 22 (65 where the signature has 69) and
         // the r is byte 23 (114 where it has 82), and these are the offsets and values expected
         // under "differs".
         m.put_chain(0x66, {A}, {9}, NOWHERE).put_bytes(census::plus(NOWHERE, 14), "KVR DRIVAr");
         // A header's link starts at byte 5, so this aims the unsigned header's link at B. The
         // walk beyond then goes B, C and back to B, its index 0. Their 3 and 4 units stay out of
         // the total, which remains 9.
         m.put_far_ptr(census::plus(NOWHERE, 5), B).put_header(B, 3, C).put_header(C, 4, B);
       },
       R"({"vector": 102, "entry": "0000:0198", "handlers": [{"address": "1A2B:0100", "linear": 107440, )"
       R"("unit_count": 9, "total": 9, "owner": null, "owner_kind": "outside", "wrapped": false}], "end": {"reason": "signature", "address": "0C00:0040", )"
       R"("owner": null, "owner_kind": "outside", "wrapped": false, "bytes": "4b565220445249564172", "null_link": false, "near_miss": {"differs": [{"offset": 22, )"
       R"("byte": 65, "signature": 69}, {"offset": 23, "byte": 114, "signature": 82}], "shift": 0}, )"
       R"("beyond": {"handlers": [{"address": "4D3C:0200", "linear": 316864, "unit_count": 3, "owner": null, "owner_kind": "outside", "wrapped": false}, )"
       R"({"address": "2000:0010", "linear": 131088, "unit_count": 4, "owner": null, "owner_kind": "outside", "wrapped": false}], "end": {"reason": "loop", )"
       R"("address": "4D3C:0200", "owner": null, "owner_kind": "outside", "wrapped": false, "index": 0}}}, "findings": [], "total": 9, "status": 9, "arena": null})"},
      {"the signature one byte late, a null link beyond it", 0x66,
       [](ImageBuilder& m) {
         // The vector leads straight to the misplaced header, so no handler is counted. The
         // signature starts at byte 15 and not 14, hence "shift": 1. The link bytes are left at
         // zero, so the walk beyond ends at once at 0000:0000.
         m.set_vector(0x66, NOWHERE).put_bytes(census::plus(NOWHERE, 15), "KVR DRIVER");
       },
       R"({"vector": 102, "entry": "0000:0198", "handlers": [], "end": {"reason": "signature", )"
       R"("address": "0C00:0040", "owner": null, "owner_kind": "outside", "wrapped": false, "bytes": "004b5652204452495645", "null_link": false, "near_miss": )"
       R"({"differs": [], "shift": 1}, "beyond": {"handlers": [], "end": {"reason": "signature", "address": )"
       R"("0000:0000", "owner": null, "owner_kind": "outside", "wrapped": false, "bytes": "00000000000000000000", "null_link": true}}}, "findings": [], "total": 0, "status": 0, "arena": null})"},
  };
  for (const auto& c : cases) {
    // 110000h bytes cover every address a far pointer can name, as FFFF:FFFF is linear 10FFEFh.
    // The case with its handler at FFFF:FFF0, linear 10FFE0h, needs that room.
    ImageBuilder image(0x110000);
    c.build(image);
    EXPECT_EQ(report_of(image, ReportFormat::JSON, c.number), c.json + "\n") << c.name;
    // Checks the expected string and not the report. The comparison above ties the two together,
    // so a validator that drifts from the documented form shows up here.
    EXPECT_TRUE(census_test::valid_report_json(c.json)) << c.name;
  }
}

// A chain of 100,000 handlers, more than an image can hold: handler i at
// segment 1000h + i / 256, offset (i mod 256) * 100h, each of 1 unit, the
// last linking to `last_link` (FFFF:0000, where nothing is, or back into
// the chain).  Every other byte reads 0.
class SyntheticChain : public census_image::ByteReads<SyntheticChain> {
 public:
  // More than 65536, so that the 16-bit total wraps during the listing: 100000 - 65536 = 34464.
  static constexpr uint32_t HANDLERS = 100000;
  explicit SyntheticChain(FarPtr last_link) : last_link_(last_link) {}

  // Handler 50000 is at segment 1000h + 195 = 10C3h and offset 80 * 100h = 5000h. The pairs are
  // distinct but the linear addresses are not: handler 1 at 1000:0100 and handler 4096 at
  // 1010:0000 are both linear 10100h. This memory therefore answers by segment and offset, and a
  // reader that normalized pointers first would get another handler's bytes.
  static FarPtr handler(uint32_t i) {
    return make_far_ptr(static_cast<uint16_t>(0x1000 + i / 256), static_cast<uint16_t>((i % 256) * 0x100));
  }

  uint8_t read_byte(FarPtr at) const {
    // The four bytes of vector 66h's entry, which point at handler 0. No other vector is hooked in
    // this memory.
    if (at.segment == 0 && at.offset >= 0x198 && at.offset < 0x19C) return field_byte(handler(0), at.offset - 0x198);
    // Undoes handler(): the segment gives i / 256 and the offset's high byte gives i mod 256.
    // Below segment 1000h the subtraction goes negative and the cast turns it into a huge number,
    // which is why the next line tests the segment as well as i.
    const uint32_t i = static_cast<uint32_t>(at.segment - 0x1000) * 256 + at.offset / 0x100;
    if (at.segment < 0x1000 || i >= HANDLERS) return 0;
    const uint16_t k = at.offset % 0x100;
    if (k >= census::LINK_OFFSET && k < census::LINK_OFFSET + 4) {
      // For the last handler, i + 1 equals HANDLERS and the link comes from last_link_. With
      // FFFF:0000 there, i works out far above HANDLERS, so that header reads as zeros and ends
      // the chain unsigned.
      return field_byte(i + 1 < HANDLERS ? handler(i + 1) : last_link_, k - census::LINK_OFFSET);
    }
    if (k == census::COUNT_OFFSET) return 1;
    if (k >= census::SIGNATURE_OFFSET && k < census::HEADER_LENGTH) {
      return static_cast<uint8_t>(census::DRIVER_SIGNATURE[k - census::SIGNATURE_OFFSET]);
    }
    return 0;
  }

 private:
  // Gives byte k, from 0 to 3, of a far pointer as it lies in memory: offset first, then segment,
  // each low byte first. 10C3:5000 reads 00, 50, C3, 10.
  static uint8_t field_byte(FarPtr value, unsigned k) {
    const uint16_t word = k < 2 ? value.offset : value.segment;
    return static_cast<uint8_t>(k % 2 == 0 ? word : word >> 8);
  }
  FarPtr last_link_;
};

// The listing streams: 100,000 handlers go out with no allocation at all,
// neither by operator new nor from the C heap, whether the chain ends or
// loops.
TEST(ChainReport, ListsAHundredThousandHandlersInConstantMemory) {
  const struct {
    const char* name;
    FarPtr last_link;
    const char* end;
    size_t end_lines;  // the end line, and the header's bytes on a line of their own
  } cases[] = {
      {"ends", make_far_ptr(0xFFFF, 0x0000), "end: FFFF:0000 (owner -) does not carry the signature", 2},
      {"loops", SyntheticChain::handler(50000), "end: the last handler links back to handler 50000 at 10C3:5000", 1},
  };
  const size_t heap_allocations_seen = heap_allocations;
  // The volatile pointer keeps the compiler from dropping a malloc and free pair whose block is
  // never used.
  void* volatile block = malloc(16);
  free(block);
  // Without this check a counter that was never hooked up would stay at 0, and the comparisons
  // below would pass without proving anything.
  ASSERT_GT(heap_allocations, heap_allocations_seen) << "the C heap's blocks are counted";
  for (const auto& c : cases) {
    FILE* out = tmpfile();
    ASSERT_NE(out, nullptr);
    fputc('x', out);  // stdio takes its buffer now, not during the listing
    fflush(out);
    rewind(out);
    // Removes the priming byte, which the flush has already put in the file. The rewind comes
    // first so that the report starts at position 0 of an empty file and the lines read back are
    // the report's alone.
    ASSERT_EQ(ftruncate(fileno(out), 0), 0);
    const size_t allocations_before = allocations;
    const size_t heap_allocations_before = heap_allocations;
    const uint16_t total = write_chain_report(out, ReportFormat::TEXT, 0x66, SyntheticChain(c.last_link));
    EXPECT_EQ(allocations, allocations_before) << c.name;
    EXPECT_EQ(heap_allocations, heap_allocations_before) << c.name;
    // The function returns the 16-bit total, so 34464 is expected and not 100000.
    EXPECT_EQ(total, SyntheticChain::HANDLERS % 65536) << c.name;

    // Read back line by line, keeping only the end line and the last.
    fflush(out);
    rewind(out);
    // The buffer must be longer than the longest line: fgets would return a longer one in pieces,
    // and the count of lines would come out too high.
    char line[256], previous[256] = "", end_line[256] = "";
    size_t lines = 0;
    while (fgets(line, sizeof line, out) != nullptr) {
      if (strncmp(line, "end: ", 5) == 0) snprintf(end_line, sizeof end_line, "%s", line);
      // Overwritten on each pass, so after the loop it holds the report's last line, the one with
      // the total.
      snprintf(previous, sizeof previous, "%s", line);
      ++lines;
    }
    fclose(out);
    // The vector line and the column headings make the first 2, then comes one line for each
    // handler, then the end lines, and the arena and total lines make the last 2.
    EXPECT_EQ(lines, 2 + SyntheticChain::HANDLERS + c.end_lines + 2) << c.name;
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // c.end. The rest of the line is left open, such as the " (a loop)" after the address.
    EXPECT_EQ(std::string(end_line).rfind(c.end, 0), 0u) << c.name << ": " << end_line;
    // The exit status is the total's low byte: 34464 - 134 * 256 = 160.
    EXPECT_STREQ(previous, "total 34464, exit status 160\n") << c.name;

    // The JSON object streams as the text does.
    FILE* json = tmpfile();
    ASSERT_NE(json, nullptr);
    // Primes the stream's buffer as above. The file is not cut back to empty, because the JSON is
    // not read back; the report simply overwrites this byte.
    fputc('x', json);
    fflush(json);
    rewind(json);
    const size_t json_allocations_before = allocations;
    const size_t json_heap_allocations_before = heap_allocations;
    EXPECT_EQ(write_chain_report(json, ReportFormat::JSON, 0x66, SyntheticChain(c.last_link)), total) << c.name;
    EXPECT_EQ(allocations, json_allocations_before) << c.name;
    EXPECT_EQ(heap_allocations, json_heap_allocations_before) << c.name;
    fclose(json);
  }
}

}  // namespace

namespace {

const FarPtr D = make_far_ptr(0x3000, 0x0000);
using census_test::longest_line;
using census_test::SCREEN_COLUMNS;

// The end lines, from the end line to the total, for each way a walk ends.
TEST(ChainReport, TextSaysHowTheWalkEnded) {
  const struct {
    const char* name;
    std::function<void(ImageBuilder&)> build;
    std::string lines;  // from the line after the last counted handler
  } cases[] = {
      {"a null link from a handler", [](ImageBuilder& m) { m.put_chain(0x66, {A}, {1}, make_far_ptr(0, 0)); },
       "end: a null link, 0000:0000, ends the chain\n"},
      {"a null link in the vector", [](ImageBuilder&) {}, "end: a null link, 0000:0000, ends the chain\n"},
      {"one byte differs; beyond it a handler, then a null link",
       [](ImageBuilder& m) {
         // The header at NOWHERE has 50 units, but they appear nowhere in the report because its
         // signature is wrong by one byte. Only its link is followed, to C.
         m.put_chain(0x66, {A}, {1}, NOWHERE).put_header(NOWHERE, 50, C, "KVR DRIVEr").put_header(C, 4, make_far_ptr(0, 0));
       },
       "end: 0C00:0040 (owner -) does not carry the signature:\n"
       "     4B 56 52 20 44 52 49 56 45 72 \"KVR DRIVEr\" is not \"KVR DRIVER\"\n"
       "near miss: byte 23 is 72, not 52\n"
       "beyond it, not counted:\n"
       "      0  2000:0010  020010      4      -  -\n"
       "beyond end: a null link, 0000:0000, ends the chain\n"},
      {"three bytes differ; beyond it a loop",
       [](ImageBuilder& m) {
         // The length is given because the string holds a zero byte: built from a plain literal it
         // would end after "kVR ". The report prints that byte as a dot and names it as byte 14 +
         // 4 = 18.
         m.put_chain(0x66, {A}, {1}, NOWHERE).put_header(NOWHERE, 50, C, std::string("kVR \0RIVEr", 10));
         // D links to itself, so the walk beyond ends in a loop at its own handler 1.
         m.put_header(C, 4, D).put_header(D, 5, D);
       },
       "end: 0C00:0040 (owner -) does not carry the signature:\n"
       "     6B 56 52 20 00 52 49 56 45 72 \"kVR .RIVEr\" is not \"KVR DRIVER\"\n"
       "near miss: byte 14 is 6B, not 4B; byte 18 is 00, not 44; byte 23 is 72, not 52\n"
       "beyond it, not counted:\n"
       "      0  2000:0010  020010      4      -  -\n"
       "      1  3000:0000  030000      5      -  -\n"
       "beyond end: the last handler links back to handler 1 at 3000:0000 (a loop)\n"},
      {"four bytes differ: no near miss",
       [](ImageBuilder& m) { m.put_chain(0x66, {A}, {1}, NOWHERE).put_header(NOWHERE, 50, C, "kVR dRIVer").put_header(C, 4, D); },
       "end: 0C00:0040 (owner -) does not carry the signature:\n"
       "     6B 56 52 20 64 52 49 56 65 72 \"kVR dRIVer\" is not \"KVR DRIVER\"\n"},
      {"one byte early; beyond it a header that nearly carries it too, with no near miss of its own",
       [](ImageBuilder& m) {
         m.put_chain(0x66, {A}, {1}, NOWHERE).put_far_ptr(census::plus(NOWHERE, 5), C);
         // Starting at byte 13, the signature also covers the count byte, so the field at byte 14
         // reads "VR DRIVER" and a zero. D is one byte off as well, yet its end line has no near
         // miss after it: the search beyond goes one level deep.
         m.put_bytes(census::plus(NOWHERE, 13), "KVR DRIVER").put_header(C, 4, D).put_header(D, 5, C, "KVR DRIVEr");
       },
       "end: 0C00:0040 (owner -) does not carry the signature:\n"
       "     56 52 20 44 52 49 56 45 52 00 \"VR DRIVER.\" is not \"KVR DRIVER\"\n"
       "near miss: the signature stands at byte 13, one byte early\n"
       "beyond it, not counted:\n"
       "      0  2000:0010  020010      4      -  -\n"
       "beyond end: 3000:0000 (owner -) does not carry the signature:\n"
       "     4B 56 52 20 44 52 49 56 45 72 \"KVR DRIVEr\" is not \"KVR DRIVER\"\n"},
      {"one byte late",
       [](ImageBuilder& m) {
         // The link leads back to A, which the main walk has already counted. The walk beyond
         // starts afresh, so it lists A again as handler 0 and then stops at the same unsigned
         // header, which it reports as a missing signature and not as a loop.
         m.put_chain(0x66, {A}, {1}, NOWHERE).put_far_ptr(census::plus(NOWHERE, 5), A).put_bytes(census::plus(NOWHERE, 15), "KVR DRIVER");
       },
       "end: 0C00:0040 (owner -) does not carry the signature:\n"
       "     00 4B 56 52 20 44 52 49 56 45 \".KVR DRIVE\" is not \"KVR DRIVER\"\n"
       "near miss: the signature stands at byte 15, one byte late\n"
       "beyond it, not counted:\n"
       "      0  1A2B:0100  01A3B0      1      -  -\n"
       "beyond end: 0C00:0040 (owner -) does not carry the signature:\n"
       "     00 4B 56 52 20 44 52 49 56 45 \".KVR DRIVE\" is not \"KVR DRIVER\"\n"},
  };
  for (const auto& c : cases) {
    ImageBuilder image;
    c.build(image);
    const std::string report = report_of(image, ReportFormat::TEXT);
    // "beyond end: " contains this text too, but the main end line comes earlier in the report, so
    // the first match is the right one.
    const size_t end = report.find("end: ");
    const size_t arena = report.find("arena: none found\n");
    ASSERT_NE(end, std::string::npos) << c.name << ":\n" << report;
    ASSERT_NE(arena, std::string::npos) << c.name << ":\n" << report;
    // The stretch from the end line up to the arena line takes in everything said about the end,
    // so an unexpected extra line fails the case too.
    EXPECT_EQ(report.substr(end, arena - end), c.lines) << c.name;
    EXPECT_LE(longest_line(report), SCREEN_COLUMNS) << c.name << ":\n" << report;
  }
}

// An address space whose image lacks the linear addresses of `holes`
// (first, last; ascending, apart), as a dump with holes reads.
class HoledSpace {
 public:
  // Copies the image into a full address space and then lists the ranges between the holes, both
  // ends included. A hole of 199h to 199h leaves 0 to 198h and 19Ah to the top. The holes must be
  // in ascending order, because each range starts just after the hole before it.
  HoledSpace(const ImageBuilder& image, const std::vector<std::pair<uint32_t, uint32_t>>& holes)
      : space_(platform::RealModeMemory::ADDRESS_SPACE) {
    platform::lay_out_address_space(image.bytes().data(), image.bytes().size(), space_.data());
    uint32_t held_from = 0;
    for (const auto& hole : holes) {
      // A hole that starts where the last range would begin leaves nothing between them. Skipping
      // it avoids an empty range and, for a hole at address 0, a wrap of hole.first - 1.
      if (hole.first > held_from) held_.push_back(platform::LinearRange{held_from, hole.first - 1});
      held_from = hole.second + 1;
    }
    // Assumes that the last hole ends below the top of the address space; one that reached the top
    // would make this range run backwards.
    held_.push_back(platform::LinearRange{held_from, platform::RealModeMemory::ADDRESS_SPACE - 1});
  }
  // The memory returned is given pointers into this object, so the object must outlive it.
  platform::RealModeMemory memory() const {
    return platform::RealModeMemory(space_.data(), held_.data(), held_.size(), &record_);
  }

 private:
  std::vector<uint8_t> space_;
  std::vector<platform::LinearRange> held_;
  // Mutable because the const memory() passes out a pointer to it. Memories taken from one
  // HoledSpace share this record.
  mutable platform::ReadRecord record_;
};

// A hole in the counted walk makes the status unknown, while one met only beyond a near miss
// leaves it known. Two cases cut the signature itself: with "KX" before the hole, byte 15 already
// differs, so the header is simply unsigned; with the four held bytes all matching, the missing
// ones decide, and the walk ends at the hole.
TEST(ChainReport, AWalkIntoAHoleListsTheHandlersBeforeItAndSaysWhere) {
  const struct {
    const char* name;
    std::function<void(ImageBuilder&)> build;
    std::vector<std::pair<uint32_t, uint32_t>> holes;
    std::string text;  // from the vector line's "holds" on
    std::string json_end;
  } cases[] = {
      {"the vector entry", [](ImageBuilder& m) { m.put_chain(0x66, {A}, {1}, NOWHERE); }, {{0x199, 0x199}},
       "????:????\n"
       "      #  handler    linear  units  total  owner\n"
       "end: the dump does not hold the vector entry at 0000:0198 (linear 000198)\n"
       "arena: none found\n"
       "total 0 before the hole, exit status unknown\n",
       R"("handlers": [], "end": {"reason": "not_in_dump", "address": "0000:0198", "linear": 408, "owner": null, "owner_kind": "outside", "wrapped": false}, "findings": [], "total": 0, )"
       R"("status": null, "arena": null})"},
      {"the second header's signature", [](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {200, 100}, NOWHERE); },
       {{0x4D000, 0x4DFFF}},
       "1A2B:0100\n"
       "      #  handler    linear  units  total  owner\n"
       "      0  1A2B:0100  01A3B0    200    200  -\n"
       "end: the dump does not hold the header at 4D3C:0200 (linear 04D5C0)\n"
       "arena: none found\n"
       "total 200 before the hole, exit status unknown\n",
       R"("handlers": [{"address": "1A2B:0100", "linear": 107440, "unit_count": 200, "total": 200, "owner": null, "owner_kind": "outside", "wrapped": false}], )"
       R"("end": {"reason": "not_in_dump", "address": "4D3C:0200", "linear": 316864, "owner": null, "owner_kind": "outside", "wrapped": false}, "findings": [], "total": 200, "status": null, )"
       R"("arena": null})"},
      {"a signed header's count, on a chain that loops", [](ImageBuilder& m) { m.put_chain(0x66, {A, B, C}, {1, 2, 4}, A); },
       {{0x4D5C0 + 13, 0x4D5C0 + 13}},
       "1A2B:0100\n"
       "      #  handler    linear  units  total  owner\n"
       "      0  1A2B:0100  01A3B0      1      1  -\n"
       "end: the dump does not hold the header at 4D3C:0200 (linear 04D5C0)\n"
       "arena: none found\n"
       "total 1 before the hole, exit status unknown\n",
       R"("handlers": [{"address": "1A2B:0100", "linear": 107440, "unit_count": 1, "total": 1, "owner": null, "owner_kind": "outside", "wrapped": false}], )"
       R"("end": {"reason": "not_in_dump", "address": "4D3C:0200", "linear": 316864, "owner": null, "owner_kind": "outside", "wrapped": false}, "findings": [], "total": 1, "status": null, )"
       R"("arena": null})"},
      {"a signed header's link", [](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {1, 2}, NOWHERE); },
       {{0x1A3B0 + 8, 0x1A3B0 + 8}},
       "1A2B:0100\n"
       "      #  handler    linear  units  total  owner\n"
       "end: the dump does not hold the header at 1A2B:0100 (linear 01A3B0)\n"
       "arena: none found\n"
       "total 0 before the hole, exit status unknown\n",
       R"("handlers": [], "end": {"reason": "not_in_dump", "address": "1A2B:0100", "linear": 107440, "owner": null, "owner_kind": "outside", "wrapped": false}, "findings": [], "total": 0, )"
       R"("status": null, "arena": null})"},
      {"the link of a near miss: the status stays known",
       [](ImageBuilder& m) { m.put_chain(0x66, {A}, {7}, NOWHERE).put_header(NOWHERE, 1, B, "KVR DRIVEr"); },
       {{0xC040 + 5, 0xC040 + 5}},
       "1A2B:0100\n"
       "      #  handler    linear  units  total  owner\n"
       "      0  1A2B:0100  01A3B0      7      7  -\n"
       "end: 0C00:0040 (owner -) does not carry the signature:\n"
       "     4B 56 52 20 44 52 49 56 45 72 \"KVR DRIVEr\" is not \"KVR DRIVER\"\n"
       "near miss: byte 23 is 72, not 52\n"
       "beyond it, not counted: none\n"
       "beyond end: the dump does not hold the header at 0C00:0040 (linear 00C040)\n"
       "arena: none found\n"
       "total 7, exit status 7\n",
       R"("beyond": {"handlers": [], "end": {"reason": "not_in_dump", "address": "0C00:0040", "linear": 49216, "owner": null, "owner_kind": "outside", "wrapped": false}}}, )"
       R"("findings": [], "total": 7, "status": 7, "arena": null})"},
      {"a header at a hole's edge, a held byte differing before it: unsigned, as the census reads it",
       [](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {200, 100}, NOWHERE).put_header(B, 100, NOWHERE, "KXR DRIVER"); },
       {{0x4D5C0 + 16, 0x4D5FF}},
       "1A2B:0100\n"
       "      #  handler    linear  units  total  owner\n"
       "      0  1A2B:0100  01A3B0    200    200  -\n"
       "end: 4D3C:0200 (owner -) does not carry the signature:\n"
       "     4B 58 00 00 00 00 00 00 00 00 \"KX........\" is not \"KVR DRIVER\"\n"
       "arena: none found\n"
       "total 200, exit status 200\n",
       R"("near_miss": null, "beyond": null}, "findings": [], "total": 200, "status": 200, "arena": null})"},
      {"a header at a hole's edge, its held bytes alike: the walk reads the hole",
       [](ImageBuilder& m) { m.put_chain(0x66, {A, B}, {3, 100}, NOWHERE); }, {{0x4D5C0 + 18, 0x4D5FF}},
       "1A2B:0100\n"
       "      #  handler    linear  units  total  owner\n"
       "      0  1A2B:0100  01A3B0      3      3  -\n"
       "end: the dump does not hold the header at 4D3C:0200 (linear 04D5C0)\n"
       "arena: none found\n"
       "total 3 before the hole, exit status unknown\n",
       R"("end": {"reason": "not_in_dump", "address": "4D3C:0200", "linear": 316864, "owner": null, "owner_kind": "outside", "wrapped": false}, "findings": [], "total": 3, "status": null, )"
       R"("arena": null})"},
  };
  for (const auto& c : cases) {
    ImageBuilder image;
    c.build(image);
    // the report knows the status exactly where the census's walk reads no hole
    const HoledSpace census_space(image, c.holes);
    const platform::RealModeMemory census_memory = census_space.memory();
    // The result is dropped: the walk is run for the mark it leaves when it reads a hole, which
    // hole_read() gives back below.
    census::walk_driver_chain(0x66, census_memory);
    // A second space with a record of its own, so that the report's reads, which may go beyond the
    // counted chain, do not mix with those of the census's walk.
    const HoledSpace space(image, c.holes);
    const std::string text = report_of(space.memory(), ReportFormat::TEXT);
    // Holds the report to the census in both directions: it must say unknown when the walk read a
    // hole and must not when it read none.
    EXPECT_EQ(census_memory.hole_read(), text.find("exit status unknown") != std::string::npos) << c.name;
    EXPECT_EQ(text, "vector 66h: entry 0000:0198 holds " + c.text) << c.name;
    EXPECT_LE(longest_line(text), SCREEN_COLUMNS) << c.name << ":\n" << text;
    const std::string json = report_of(space.memory(), ReportFormat::JSON);
    EXPECT_TRUE(census_test::valid_report_json(json)) << c.name << ": " << json;
    // Guards the subtraction on the next line, which is unsigned and would wrap if the report were
    // shorter than the expected ending. The 1 is the newline after the object.
    ASSERT_GE(json.size(), c.json_end.size() + 1) << c.name;
    EXPECT_EQ(json.substr(json.size() - c.json_end.size() - 1), c.json_end + "\n") << c.name << ": " << json;
  }
}

}  // namespace
