// The comparison of a listing with census-report's text, on its own and on
// probe programs whose output is known: it must pass on the same text with
// CRLF line ends, name the first line that differs, and fail on a status
// or on anything written to standard error.
#include "tests/emu8086/listing_comparison.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/image/image_builder.h"

namespace {

using emu8086::MachineSetup;

// A probe that cannot be opened makes read_program throw, so a missing build product shows as an
// exception in the test and not as a wrong listing.
std::vector<uint8_t> probe(const std::string& name) {
  return emu8086::read_program(std::string(EMU8086_PROBES) + "/" + name + ".com");
}

TEST(ListingComparison, TakesEachCrlfAsLf) {
  // Only a CR directly before an LF goes. In CR CR LF the first CR stays, and a CR with no LF
  // after it is left as it is.
  const struct {
    const char* text;
    const char* with_lf;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"}, {"a\n", "a\n"}, {"a\rb", "a\rb"}, {"\r\r\n", "\r\n"}, {"\r\n\n", "\n\n"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(emu8086::with_lf_line_ends(c.text), c.with_lf) << c.text;
}

TEST(ListingComparison, NamesTheFirstLineThatDiffers) {
  // A missing line shows as (nothing) without quotes. In the last case both sides read "b",
  // because the only difference is the line end that the first text lacks.
  const struct {
    const char* got;
    const char* wanted;
    const char* difference;
  } cases[] = {
      {"a\nb\n", "a\nb\n", ""},
      {"a\nb\n", "a\nc\n", "line 2: KVRLIST.COM has \"b\", census-report \"c\""},
      {"a\n", "a\nb\n", "line 2: KVRLIST.COM has (nothing), census-report \"b\""},
      {"xa\n", "ya\n", "line 1: KVRLIST.COM has \"xa\", census-report \"ya\""},
      {"a\nb", "a\nb\n", "line 2: KVRLIST.COM has \"b\", census-report \"b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(emu8086::first_difference(c.got, c.wanted), c.difference) << c.got;
}

TEST(ListingComparison, PassesOnTheReportsTextWithCrlf) {
  const emu8086::ListingComparison comparison =
      emu8086::compare_listing_with_report(probe("lists_an_empty_machine"), MachineSetup(), 0x66);
  EXPECT_EQ(comparison.failure, "");
  EXPECT_EQ(comparison.listing.find('\r'), std::string::npos);
}

TEST(ListingComparison, NamesADifferentListing) {
  census_image::ImageBuilder image;
  // The entry of vector 66h lies at 4 * 66h = 198h. The probe prints its fixed text whatever the
  // entry holds, so only the report shows 1234:5678.
  image.set_vector(0x66, census::make_far_ptr(0x1234, 0x5678));
  MachineSetup setup;
  setup.memory = image.bytes();
  const emu8086::ListingComparison comparison =
      emu8086::compare_listing_with_report(probe("lists_an_empty_machine"), setup, 0x66);
  EXPECT_EQ(comparison.failure,
            "line 1: KVRLIST.COM has \"vector 66h: entry 0000:0198 holds 0000:0000\", census-report \"vector 66h: "
            "entry 0000:0198 holds 1234:5678\"");
  // The difference comes from the vector table, which lies outside the program's segment, so the
  // program's own writes cannot explain it.
  EXPECT_FALSE(comparison.overlaps_program_writes);
}

TEST(ListingComparison, FailsOnAStatusOrOnStandardError) {
  const struct {
    const char* probe;
    const char* failure;
  } cases[] = {
      {"exit_status", "KVRLIST.COM exits with 42"},
      {"write_handles", "KVRLIST.COM writes to standard error: \"err\""},
      {"movzx", "0Fh opcode"},
  };
  // The messages are searched and not compared whole, since a machine fault also names the
  // address, the bytes and the disassembly.
  for (const auto& c : cases) {
    const emu8086::ListingComparison comparison = emu8086::compare_listing_with_report(probe(c.probe), MachineSetup(), 0x66);
    EXPECT_NE(comparison.failure.find(c.failure), std::string::npos) << c.probe << ": " << comparison.failure;
  }
}

}  // namespace
