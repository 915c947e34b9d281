// census-report --compare run as a process: the text and JSON of two images
// of one machine (the JSON kept for the check against the report's schema),
// and the command line's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/report/compare_machines.h"
#include "tests/support/elf_core.h"
#include "tests/support/process.h"
#include "tests/support/report_json.h"
#include "tools/image/image_builder.h"

namespace {

using census_test::Outcome;

// Each test writes its machines as files in the scratch folder, runs the program on them and
// checks exit status, standard output and standard error. The helpers after the class take the
// text and JSON apart, so that a test can compare lists of lines or values.
class CompareReport : public census_test::ScratchFolder {
 protected:
  // The input goes to the program's standard input, which it reads for an image named "-". It is
  // empty by default, as the tests that name two files need none.
  Outcome report(const std::vector<std::string>& arguments, const std::string& input = "") {
    return run_program(CENSUS_REPORT_EXECUTABLE, arguments, {}, input);
  }
  // Returns the path to pass on the command line. A name used again gives the same file with new
  // contents, so the images of one case must be used before the next case is written.
  std::string image(const std::string& name, const census_image::ImageBuilder& builder) {
    return write_file(name, builder.bytes());
  }
};

constexpr size_t MOST_COLUMNS = 79;

// The text's lines, each folded line joined again.
std::vector<std::string> unfolded_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    // An indented first line has nothing to be joined to and stands as a line of its own.
    if (line.compare(0, 4, "    ") == 0 && !lines.empty()) {
      lines.back() += " " + line.substr(4);
    } else {
      lines.push_back(line);
    }
    // Text without a final newline ends here. Going on would add 1 to npos, which wraps to 0 and
    // would start the scan again from the top.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// What follows `prefix` on each (unfolded) line that starts with it.
std::vector<std::string> lines_after(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : unfolded_lines(text)) {
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

// The lines from the vector line on that pass 79 columns.
std::vector<std::string> overlong_lines(const std::string& text) {
  std::vector<std::string> overlong;
  const size_t from = text.find("\nvector ");
  // Here at stands on the newline before the line to be measured. Without a vector line it is npos
  // from the start and the result is empty; on the text's last newline, at + 1 equals the size and
  // the loop ends.
  for (size_t at = from; at != std::string::npos && at + 1 < text.size();) {
    const size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end - at - 1);
    if (line.size() > MOST_COLUMNS) overlong.push_back(line);
    at = end;
  }
  return overlong;
}

// The values of every `"member": "VALUE"` in a JSON text, in order.
std::vector<std::string> string_members(const std::string& json, const std::string& member) {
  std::vector<std::string> values;
  const std::string marker = "\"" + member + "\": \"";
  // Moving past the marker before the next search is what lets the loop advance.
  for (size_t at = json.find(marker); at != std::string::npos; at = json.find(marker, at)) {
    at += marker.size();
    values.push_back(json.substr(at, json.find('"', at) - at));
  }
  return values;
}

TEST_F(CompareReport, EachCaseGivesItsVerdictInTextAndItsChangeListInJson) {
  for (const census_test::CompareCase& c : census_test::compare_cases()) {
    if (!c.after_holes.empty()) continue;  // a raw image holds every byte: the ELF core's test below
    SCOPED_TRACE(c.name);
    const std::string before = image("before.img", c.before());
    const std::string after = image("after.img", c.after());
    const Outcome text = report({"--compare", before, after});
    // The status is 0 even where the verdict reports a broken chain: it says that the comparison
    // ran, not that the machine is sound.
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    // Whole lists are compared, so a verdict too many, one too few or a changed order fails as
    // well as a wrong text.
    EXPECT_EQ(lines_after(text.out, "verdict: "), c.verdict);
    EXPECT_EQ(overlong_lines(text.out), std::vector<std::string>{});

    const Outcome json = report({"--json", "--compare", before, after});
    EXPECT_EQ(json.status, 0);
    EXPECT_TRUE(census_test::valid_report_json(json.out)) << json.out;
    std::vector<std::string> changes;
    for (const census_test::PairLine& pair : c.pairs) changes.push_back(pair.change);
    // Only the change words and their order are checked here; the pairs' addresses are not.
    EXPECT_EQ(string_members(json.out, "change"), changes);
    EXPECT_EQ(string_members(json.out, "kind"), c.verdict_kinds);
  }
}

TEST_F(CompareReport, TextShowsBothSidesOfEachPair) {
  const std::string before = image("before.img", census_test::machine_before());
  const std::string after = image("after.img", census_test::with_newdrv(census_test::ALPHA_ELSEWHERE));
  // The image before comes through standard input, so the first line of the report names it "-".
  const Outcome outcome = report({"--compare", "-", after}, before);
  EXPECT_EQ(outcome.status, 0);
  // ALPHA's row has one linear address, 001820, and two spellings, because the link after uses
  // 0182:0000. Its position moves from 0 to 1 behind the new head. The entry's address is 66h * 4
  // = 198h. The exit statuses are the totals modulo 256: 300 - 256 = 44 and 307 - 256 = 51.
  EXPECT_EQ(outcome.out,
            "before: - (raw)\n"
            "after: " + after + " (raw)\n"
            "vector 66h: entry 0000:0198 held 0172:0100 before, holds 01B4:0100 after\n"
            "                 before             after\n"
            "change   linear  # handler   units  # handler   units  owner\n"
            "added    001C40  -                  0 01B4:0100     7  NEWDRV\n"
            "kept     001820  0 0172:0100   200  1 0182:0000   200  ALPHA\n"
            "kept     001A30  1 0193:0100   100  2 0193:0100   100  BETA\n"
            "end, both: F000:1060 does not carry the signature\n"
            "total 300 before, 307 after (+7)\n"
            "exit status 44 before, 51 after\n"
            "verdict: NEWDRV at 01B4:0100 with 7 units is added at the head: it links to\n"
            "    0182:0000, the header at 0172:0100, which held the vector before\n");
}

// A row that an owner of 17 characters, changed, would take past 79
// columns gives the owner a line of its own.
TEST_F(CompareReport, AnOwnerTooWideForItsRowStandsOnALineOfItsOwn) {
  // One builder serves for both images: the first is written to its file before the builder is
  // changed, so the two differ in a single byte.
  census_image::ImageBuilder machine = census_test::town_without_newdrv();
  machine.put_chain(0x66, {census_test::T_DEVICE, census_test::T_ALPHA, census_test::T_BETA}, {3, 200, 100},
                    census_test::BIOS);
  const std::string before = image("before.img", machine);
  // This byte is the type letter D at the start of the sub-block. The handler and its header are
  // untouched, so the row stays "kept" and only the owner changes.
  machine.put_byte(census::make_far_ptr(0x0170, 0), 0);  // CDROMDRV's sub-block is DOS's memory now
  const std::string after = image("after.img", machine);
  const Outcome outcome = report({"--compare", before, after});
  EXPECT_EQ(outcome.status, 0);
  // Starts at the vector line, which leaves out the paths above it. The owner column begins after
  // 55 characters and "CDROMDRV (device), now DOS" takes 26, giving 81, more than the 79 allowed.
  EXPECT_EQ(outcome.out.substr(outcome.out.find("\nvector ") + 1),
            "vector 66h: entry 0000:0198 holds 0171:0000, before and after\n"
            "                 before             after\n"
            "change   linear  # handler   units  # handler   units  owner\n"
            "kept     001710  0 0171:0000     3  0 0171:0000     3\n"
            "    owner: CDROMDRV (device), now DOS\n"
            "kept     002110  1 0201:0100   200  1 0201:0100   200  ALPHA\n"
            "kept     012110  2 1201:0100   100  2 1201:0100   100  BETA\n"
            "end, both: F000:1060 does not carry the signature\n"
            "total 303 before, 303 after (+0)\n"
            "exit status 47 before, 47 after\n"
            "verdict: the chain is unchanged: the same 3 handlers with 303 units\n");
}

// A verdict on a dangling handler comes with the report's advice, once.
TEST_F(CompareReport, TheUnloadBugGivesTheReportsAdvice) {
  for (const census_test::CompareCase& c : census_test::compare_cases()) {
    const std::string name = c.name;
    // Picks two rows of the shared table by name, the first by its opening words. These names must
    // stay in step with the table, since a row that no longer matches is skipped without a
    // failure.
    if (name.rfind("the unload bug", 0) != 0 && name != "a handler in KVRDUMP's memory") continue;
    SCOPED_TRACE(name);
    const Outcome outcome = report({"--compare", image("before.img", c.before()), image("after.img", c.after())});
    const std::string advice =
        "  Run CENSUS or KVRDUMP first, on the batch file's line right after the\n"
        "  program that may have left it: they are smaller and leave more of that\n"
        "  memory as it was. Then find the program that ended without unhooking.\n";
    // Must stop the test when it fails: the subtraction below is unsigned and would wrap for an
    // output shorter than the advice.
    ASSERT_GE(outcome.out.size(), advice.size());
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - advice.size()), advice);
    // The first place the advice is found must be the very end of the output, which proves that it
    // is printed once only.
    EXPECT_EQ(outcome.out.find(advice), outcome.out.size() - advice.size());
    const Outcome page =
        report({"--html", "--compare", image("before.img", c.before()), image("after.img", c.after())});
    // The page carries the same words in one paragraph, without the text's line breaks and
    // indents.
    EXPECT_NE(page.out.find("<p class=\"advice\">Run CENSUS or KVRDUMP first, on the batch file's line right "
                            "after the program that may have left it: they are smaller and leave more of that "
                            "memory as it was. Then find the program that ended without unhooking.</p>"),
              std::string::npos);
  }
}

TEST_F(CompareReport, JsonNamesBothImagesAndBothEnds) {
  const std::string before = image("before.img", census_test::machine_before());
  // The tenth letter of the signature is wrong, so the walk after ends at NEWDRV with a near miss
  // and counts nothing. This fills the members that describe an end on both sides.
  const std::string after = image("after.img", census_test::with_newdrv(census_test::ALPHA, "KVR DRIVEr"));
  const Outcome outcome = report({"--json", "--compare", before, "-"}, after);
  EXPECT_EQ(outcome.status, 0);
  // Linear addresses are decimal here: 6176 is 1820h and 7232 is 1C40h. The near miss at offset 23
  // is the signature's last letter, 9 bytes past its start at offset 14: 114 is "r" where 82, "R",
  // belongs. The end before shows ten zero bytes, since nothing was written at F000:1060.
  EXPECT_EQ(outcome.out,
            R"({"before": {"image": ")" + before + R"(", "format": "raw", "cpu": null, "beyond_1mib": null, )"
            R"("a20": null, "upper_memory": null, "dump_vector": null}, )"
            R"("after": {"image": "-", "format": "raw", "cpu": null, "beyond_1mib": null, "a20": null, )"
            R"("upper_memory": null, "dump_vector": null}, "vector": 102, )"
            R"("entry": {"address": "0000:0198", "before": "0172:0100", "after": "01B4:0100"}, )"
            R"("handlers": [{"change": "gone", "linear": 6176, "before": {"position": 0, "address": "0172:0100", )"
            R"("linear": 6176, "wrapped": false, "unit_count": 200, "link": "0193:0100", "owner": "ALPHA", )"
            R"("owner_kind": "program"}, "after": null}, {"change": "gone", "linear": 6704, "before": {"position": 1, )"
            R"("address": "0193:0100", "linear": 6704, "wrapped": false, "unit_count": 100, "link": "F000:1060", )"
            R"("owner": "BETA", "owner_kind": "program"}, "after": null}], )"
            R"("end": {"before": {"reason": "signature", "address": "F000:1060", "linear": 987232, )"
            R"("bytes": "00000000000000000000", "null_link": false, "near_miss": null, "owner": null, )"
            R"("owner_kind": "outside", "wrapped": false}, "after": {"reason": "signature", "address": "01B4:0100", )"
            R"("linear": 7232, )"
            R"("bytes": "4b565220445249564572", "null_link": false, "near_miss": {"differs": [{"offset": 23, )"
            R"("byte": 114, "signature": 82}], "shift": 0}, "owner": "NEWDRV", "owner_kind": "program", )"
            R"("wrapped": false}}, )"
            R"("total": {"before": 300, "after": 0, "difference": -300}, "status": {"before": 44, "after": 0}, )"
            R"("verdict": [{"kind": "hidden", "text": "the vector holds 01B4:0100 now, not 0172:0100, and the )"
            R"(walk now ends at the header of NEWDRV at 01B4:0100, which nearly carries the signature (a near )"
            R"(miss): 2 handlers with 300 units from ALPHA at 0172:0100 on counted before are no longer )"
            R"(counted", "added": [], "gone": [0, 1], "end": {"reason": "signature", "address": "01B4:0100", )"
            R"("linear": 7232, "bytes": "4b565220445249564572", "null_link": false, "near_miss": {"differs": )"
            R"([{"offset": 23, "byte": 114, "signature": 82}], "shift": 0}, "owner": "NEWDRV", )"
            R"("owner_kind": "program", "wrapped": false}, "place": "head", "prev": null, "link": "01B4:0100", )"
            R"("was": "0172:0100", "finding": null, "lister": null}]})"
            "\n");
}

// An ELF core that leaves out the paragraphs around BETA's header: the walk
// after stops there, and BETA can be neither kept nor gone.
TEST_F(CompareReport, AHoleInTheDumpAfterLeavesWhatLiesBeyondUnknown) {
  const std::string before = image("before.img", census_test::machine_before());
  const std::vector<uint8_t> bytes = census_test::with_newdrv(census_test::ALPHA).bytes();
  // The hole covers BETA's header at 1A30 but not ALPHA's at 1820 or NEWDRV's at 1C40. The arena
  // headers on either side, at 1920 and 1B30, lie outside it too, so the walk over the blocks is
  // not broken.
  const uint32_t hole_begin = 0x1A00, hole_end = 0x1B00;
  census_test::ElfWriter writer{census_test::ElfLayout{}};
  // Two segments, each placed at the address its bytes had in the raw image, leave the gap between
  // them. The second must start at hole_end in both the address and the byte range, or what
  // follows the hole would be shifted.
  const std::string after = write_file(
      "after.core", writer.core({census_test::ElfSegment{0, {bytes.begin(), bytes.begin() + hole_begin}},
                                 census_test::ElfSegment{hole_end, {bytes.begin() + hole_end, bytes.end()}}}));
  const Outcome text = report({"--compare", before, after});
  EXPECT_EQ(text.status, 0);
  // The expected row keeps a leading space: the change column is padded to nine characters, and
  // the prefix takes away only eight.
  EXPECT_EQ(lines_after(text.out, "unknown "),
            std::vector<std::string>{" 001A30  1 0193:0100   100  -                  BETA"});
  EXPECT_EQ(lines_after(text.out, "end after: "),
            std::vector<std::string>{"the dump does not hold the header at 0193:0100"});
  // NEWDRV and ALPHA are counted before the hole, 7 + 200 = 207. That is a partial sum, so no
  // difference is printed and the exit status after is given as unknown.
  EXPECT_EQ(lines_after(text.out, "total "), std::vector<std::string>{"300 before, 207 after up to the hole"});
  EXPECT_EQ(lines_after(text.out, "exit status "), std::vector<std::string>{"44 before, unknown after"});
  EXPECT_EQ(lines_after(text.out, "verdict: "),
            (std::vector<std::string>{
                "the dump after does not hold the header at 0193:0100: what lies beyond it cannot be compared",
                "NEWDRV at 01B4:0100 with 7 units is added at the head: it links to 0172:0100, which held the "
                "vector before"}));

  const Outcome json = report({"--json", "--compare", before, after});
  EXPECT_EQ(string_members(json.out, "change"), (std::vector<std::string>{"added", "kept", "unknown"}));
  // What the text calls unknown is null in the JSON, so that a reader cannot take a partial count
  // for a result.
  EXPECT_NE(json.out.find(R"("status": {"before": 44, "after": null})"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"("difference": null)"), std::string::npos) << json.out;
  EXPECT_TRUE(census_test::valid_report_json(json.out)) << json.out;
}

TEST_F(CompareReport, TakesExactlyTwoImagesAndStandardInputOnce) {
  const std::string before = image("before.img", census_test::machine_before());
  // Begins with a space and ends with the newline, so it can be added directly to each case's
  // message to give the whole of standard error.
  const char usage[] = " (usage: census-report [--vector HEX] [--json|--html] [IMAGE... | --compare BEFORE AFTER])\n";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--compare"}, "--compare takes two images, BEFORE and AFTER, not 0"},
      {{"--compare", before}, "--compare takes two images, BEFORE and AFTER, not 1"},
      {{"--compare", before, before, before}, "--compare takes two images, BEFORE and AFTER, not 3"},
      {{"--compare", "-", "-"}, "--compare: standard input holds one image; it cannot be both BEFORE and AFTER"},
      {{"--compare", "/dev/stdin", "-"},
       "--compare: standard input holds one image; it cannot be both BEFORE and AFTER"},
  };
  // The last two cases show that "-" and /dev/stdin count as the same input: it can be read only
  // once, so it cannot supply both images. Each error leaves standard output empty and gives
  // status 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    const Outcome outcome = report(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "census-report: " + c.error + usage);
  }
}

TEST_F(CompareReport, AnImageThatCannotBeReadComparesNothing) {
  const std::string before = image("before.img", census_test::machine_before());
  const std::string missing = dir_ + "/missing.img";
  const Outcome outcome = report({"--compare", missing, before});
  // Status 1 stands for an image that cannot be read, apart from the 2 of a wrong command line.
  // The readable second image gives no partial report.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  // Only the start of the message is fixed, up to the path and the colon; the reason after it is
  // left open. The newline count below then makes sure that it is a single line.
  EXPECT_EQ(outcome.err.rfind("census-report: memory image " + missing + ": ", 0), 0u) << outcome.err;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);

  // Two unreadable paths give two lines, so the first failure does not keep the second image from
  // being tried and reported.
  const Outcome both = report({"--compare", missing, missing + "2"});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(std::count(both.err.begin(), both.err.end(), '\n'), 2) << both.err;
}

}  // namespace
