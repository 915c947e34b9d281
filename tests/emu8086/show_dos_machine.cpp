// show_dos_machine: one random DOS machine of the KVRLIST.COM suite, by the
// machine seed that a failure prints, with KVRLIST.COM's listing and
// census-report's text over it, to read side by side.
//
//   show_dos_machine SEED [KVRLIST.COM]
#include <stdio.h>
#include <stdlib.h>

#include <exception>
#include <string>

#include "tests/emu8086/listing_comparison.h"
#include "tests/emu8086/random_machine.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: show_dos_machine SEED [KVRLIST.COM]\n");
    return 2;
  }
  try {
    const emu8086::RandomDosMachine machine = emu8086::random_dos_machine(strtoull(argv[1], nullptr, 0));
    const std::vector<uint8_t> program = emu8086::read_program(argc > 2 ? argv[2] : KVRLIST_COM_UNDER_TEST);
    const emu8086::ListingComparison comparison =
        emu8086::compare_listing_with_report(program, machine.setup, machine.vector);
    printf("machine: %s\n\n", machine.description.c_str());
    printf("KVRLIST.COM (status %u%s):\n%s", comparison.run.status, comparison.run.exited ? "" : ", no exit",
           comparison.listing.c_str());
    if (!comparison.run.standard_error.empty()) printf("standard error:\n%s", comparison.run.standard_error.c_str());
    printf("\ncensus-report:\n%s\n%s\n", comparison.expected.c_str(),
           comparison.failure.empty() ? "they agree" : comparison.failure.c_str());
    return comparison.failure.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    fprintf(stderr, "show_dos_machine: %s\n", error.what());
    return 2;
  }
}
