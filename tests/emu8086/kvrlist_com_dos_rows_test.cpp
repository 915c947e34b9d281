// The machine of each DOS a user runs (dos_rows.h): KVRLIST.COM on the
// emulated 8086, handed the machine's List of Lists by function 52h, lists
// what census-report lists over the same memory, each owner the one the
// row states.  census-report's own owners and JSON over the same rows are
// checked on the host (tests/report/owner_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/census/walk_cases.h"
#include "tests/emu8086/dos_rows.h"
#include "tests/emu8086/kvrlist_com_cases.h"
#include "tests/support/handler_line.h"

namespace {

using census::FarPtr;
using emu8086::DosArena;
using emu8086::DosRow;
using emu8086::Owned;

std::vector<std::string> owner_column(const std::string& listing) {
  std::vector<std::string> owners;
  size_t at = listing.find('\n', listing.find("owner\n")) + 1;
  while (at < listing.size()) {
    const size_t end = listing.find('\n', at);
    const std::string line = listing.substr(at, end - at);
    if (census_test::is_handler_line(line)) owners.push_back(line.substr(emu8086::OWNER_COLUMN));
    at = end + 1;
  }
  return owners;
}

TEST(KvrlistComDosRows, EachDosGivesTheOwnersItsLayoutMeans) {
  for (const DosRow& row : emu8086::dos_rows()) {
    const DosArena arena = row.build();
    std::vector<FarPtr> headers;
    std::vector<std::string> owners;
    for (const Owned& owned : row.headers) headers.push_back(owned.header), owners.push_back(owned.owner);
    census_image::ImageBuilder image;
    image.put_chain(0x66, headers, std::vector<uint8_t>(headers.size(), 1), census_cases::WALK_NOWHERE);
    const emu8086::MachineSetup setup = emu8086::dos_machine(image, arena);

    const emu8086::ListingComparison comparison = emu8086::compare_listing_with_report(emu8086::kvrlist_com(), setup, 0x66);
    EXPECT_EQ(comparison.failure, "") << row.dos;
    EXPECT_EQ(owner_column(comparison.expected), owners) << row.dos << "\n" << comparison.expected;
    EXPECT_EQ(owner_column(comparison.listing), owners) << row.dos << "\n" << comparison.listing;
    EXPECT_EQ(emu8086::owner_mismatch(comparison.listing, arena), "") << row.dos;
  }
}

}  // namespace
