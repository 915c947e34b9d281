// census-report run as a process: its options, its errors, and its
// agreement with the host census on many images, random ones included.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "census/driver_chain.h"
#include "tests/support/elf_core.h"
#include "tests/support/json_check.h"
#include "tests/support/report_json.h"
#include "tests/support/process.h"
#include "tests/support/reference_walk.h"
#include "tests/support/typical_machine.h"
#include "tools/image/image_builder.h"

namespace {

using census::FarPtr;
using census::make_far_ptr;
using census_image::ImageBuilder;
using census_test::JsonCheck;
using census_test::Outcome;

const FarPtr A = make_far_ptr(0x1A2B, 0x0100);
const FarPtr B = make_far_ptr(0x4D3C, 0x0200);
// Linear 0C040h. The chains that end here expect no driver header at that address, so an image
// that puts "KVR DRIVER" there would lengthen them.
const FarPtr NOWHERE = make_far_ptr(0x0C00, 0x0040);
// Matched word for word in two places: anywhere in the line of a usage error, and as the whole
// first line of the help. A change to the program's usage text has to be made here too.
const char USAGE[] = "usage: census-report [--vector HEX] [--json|--html] [IMAGE... | --compare BEFORE AFTER]";

// Fixture for the tests that need image files: they are written into the scratch folder, and the
// program runs over them as a child process, so the tests see its exit status and its two output
// streams.
class CensusReport : public census_test::ScratchFolder {
 protected:
  // The cases that expect a variable to be unset rely on the default empty list naming none.
  Outcome report(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    return run_program(CENSUS_REPORT_EXECUTABLE, arguments, environment);
  }
  // Rewrites typical.img in the scratch folder and returns its path. The chain on 66h has drivers
  // of 200 and 100 units: total 300, whose low byte is the exit status, 300 - 256 = 44.
  std::string typical_image() {
    ImageBuilder image;
    census_test::put_typical_chains_on_66h_and_67h(image);
    return write_file("typical.img", image.bytes());
  }
};

// The version as the top-level build file sets it, the one place it is
// written: "project(census VERSION x.y.z".
std::string release_version() {
  // A failure here returns a text in parentheses instead of a version. The comparison in the
  // version test then fails and shows the reason in its message.
  FILE* file = fopen(CENSUS_TOP_LEVEL_CMAKELISTS, "r");
  if (!file) return std::string("(cannot read ") + CENSUS_TOP_LEVEL_CMAKELISTS + ")";
  std::string text;
  char buffer[4096];
  // fread returns 0 both at the end of the file and on an error, so what was read up to then is
  // searched in either case.
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  fclose(file);
  // Matched literally, case and single blanks included, so reformatting that line of the build
  // file makes the lookup report that the marker is missing.
  const std::string marker = "project(census VERSION ";
  const size_t at = text.find(marker);
  if (at == std::string::npos) return "(no \"" + marker + "\" in " + CENSUS_TOP_LEVEL_CMAKELISTS + ")";
  const size_t from = at + marker.size();
  // Takes the run of digits and dots after the marker: "1.2.3 LANGUAGES" gives "1.2.3". If the
  // file ended within the number, npos - from would still exceed what is left, and substr would
  // stop at the end of the text.
  return text.substr(from, text.find_first_not_of("0123456789.", from) - from);
}

// The brackets make empty words and blanks visible in a failure message: {"--vector", ""} becomes
// "[--vector] [] ".
std::string shown(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += "[" + w + "] ";
  return out;
}

TEST_F(CensusReport, BadInputsGiveOneLineAndTheirStatus) {
  const std::string image = typical_image();
  // One byte less than 1 MiB (100000h), the longest raw image that must still be refused as too
  // short.
  const std::string short_image = write_file("short.img", std::vector<uint8_t>(0xFFFFF, 0));
  const std::string missing = dir_ + "/missing.img";
  // Status 2 stands for a command line or environment that names no usable work, status 1 for an
  // image that cannot be read. In the rows on echoing, the expected text holds a backslash and a
  // letter where the argument held a control character: a real newline comes back as the two
  // characters \n, a backslash is doubled, and byte 1Bh becomes \x1B.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int status;
    std::string names;  // what the line must name
  } cases[] = {
      {{}, {}, 2, "KVR_MEMORY_IMAGE (it is not set)"},                 // no image at all
      {{"--json"}, {"KVR_MEMORY_IMAGE="}, 2, "KVR_MEMORY_IMAGE (it is empty)"},  // named as empty
      {{short_image}, {}, 1, short_image + ": shorter than 1 MiB"},
      {{dir_}, {}, 1, dir_ + ": Is a directory"},
      {{missing}, {}, 1, missing + ": No such file or directory"},
      {{}, {"KVR_MEMORY_IMAGE=" + missing}, 1, missing},
      {{"--vector", "zz", image}, {}, 2, "\"zz\" holds no hexadecimal number"},
      {{"--vector", "", image}, {}, 2, "holds no hexadecimal number"},
      {{"--vector", "-", image}, {}, 2, "holds no hexadecimal number"},
      {{"--vector=+g", image}, {}, 2, "holds no hexadecimal number"},
      {{image, "--vector"}, {}, 2, "--vector needs a hexadecimal number"},
      {{"--frobnicate", image}, {}, 2, "unknown option --frobnicate"},
      {{"-j", image}, {}, 2, "unknown option -j"},
      {{"--json", "--html", image}, {}, 2, "--json and --html exclude each other"},
      // Texts from the command line are echoed on one line.
      {{"--frob\nnicate", image}, {}, 2, "unknown option --frob\\nnicate ("},
      {{"--vector", "\x81z\t", image}, {}, 2, "\"\\x81z\\t\" holds no hexadecimal number"},
      {{missing + "\r\\\x1b"}, {}, 1, missing + "\\r\\\\\\x1B: No such file or directory"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = report(c.arguments, c.environment);
    const std::string where = shown(c.arguments) + shown(c.environment);
    EXPECT_EQ(outcome.status, c.status) << where;
    EXPECT_NE(outcome.err.find(c.names), std::string::npos) << where << ": " << outcome.err;
    // rfind with position 0 tries a match at the start and nowhere else, so this is a test for a
    // prefix.
    EXPECT_EQ(outcome.err.rfind("census-report: ", 0), 0u) << where << ": " << outcome.err;
    // The first newline must also be the last character, which makes the message exactly one line.
    // For an empty text both sides equal npos, so it is the search for c.names above that demands
    // a message at all.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << where << ": " << outcome.err;
    // The usage stands on the same line as the error, since the check above admits a single
    // newline. Errors of status 1 are not required to show it.
    if (c.status == 2) {
      EXPECT_NE(outcome.err.find(USAGE), std::string::npos) << where << ": " << outcome.err;
    }
    // Standard output stays empty, so a script that collects reports does not take an error for
    // one.
    EXPECT_EQ(outcome.out, "") << where;
  }
}

TEST_F(CensusReport, HelpAndVersionGoToStandardOutput) {
  for (const char* help_option : {"--help", "-h"}) {
    const Outcome help = report({help_option});
    EXPECT_EQ(help.status, 0) << help_option;
    // The newline added to USAGE requires the usage to be the complete first line, not merely the
    // start of a longer one.
    EXPECT_EQ(help.out.rfind(std::string(USAGE) + "\n", 0), 0u) << help.out;
    // The leading newline in these texts pins each status to the start of a line of its own.
    for (const char* status : {"\n  0  every report is printed", "\n  1  an image cannot be read", "\n  2  a usage error"}) {
      EXPECT_NE(help.out.find(status), std::string::npos) << help_option << " lists no " << status;
    }
    EXPECT_EQ(help.err, "");
  }
  const Outcome version = report({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "census-report " + release_version() + "\n");
  EXPECT_EQ(version.err, "");
}

// Output that cannot be written (a full disk, a closed descriptor) is an
// error, for the help and the version as for a report.
TEST_F(CensusReport, OutputThatCannotBeWrittenEndsWithStatus1) {
  const std::string image = typical_image();
  // On Linux a write to /dev/full fails with "No space left on device", and ">&-" starts the
  // program with descriptor 1 closed, which gives "Bad file descriptor". The two reach the
  // program's error handling by different errors.
  const struct {
    std::string arguments;
    std::string redirection;
    std::string says;
  } cases[] = {
      {"--help", ">/dev/full", "cannot write the help: No space left on device"},
      {"-h", ">&-", "cannot write the help: Bad file descriptor"},
      {"--version", ">/dev/full", "cannot write the version: No space left on device"},
      {"'" + image + "'", ">/dev/full", "cannot write the report: No space left on device"},
      {"--json '" + image + "' '" + image + "'", ">&-", "cannot write the report: Bad file descriptor"},
  };
  for (const auto& c : cases) {
    // A shell is needed to set up the redirection. The arguments go in unquoted so that one row
    // can hold several words; rows that name an image therefore bring their own single quotes.
    const Outcome outcome =
        run_program("/bin/bash", {"-c", std::string("'") + CENSUS_REPORT_EXECUTABLE + "' " + c.arguments + " " + c.redirection}, {});
    EXPECT_EQ(outcome.status, 1) << c.arguments << " " << c.redirection;
    // Compared as a whole: these errors carry no usage text, unlike those of status 2.
    EXPECT_EQ(outcome.err, "census-report: " + c.says + "\n") << c.arguments << " " << c.redirection;
  }
}

// Each image in turn, headed by its name and format; one that cannot be
// read is named on standard error and the others are still reported.
TEST_F(CensusReport, ReportsEachImageInTurn) {
  const std::string image = typical_image();
  ImageBuilder other;
  // The null pointer as last link gives this image another kind of ending than the typical one,
  // whose chain ends at an address without the signature.
  other.put_chain(0x66, {B}, {5}, make_far_ptr(0, 0));
  const std::string second = write_file("second.img", other.bytes());
  const std::string missing = dir_ + "/missing.img";
  // The total column is a running sum: 200, then 200 + 100 = 300. The entry's offset is the vector
  // times four, 66h * 4 = 198h, and the linear column is segment * 16 + offset, 1A2B0h + 100h =
  // 1A3B0h.
  const std::string first_text =
      "image: " + image + " (raw)\n"
      "vector 66h: entry 0000:0198 holds 1A2B:0100\n"
      "      #  handler    linear  units  total  owner\n"
      "      0  1A2B:0100  01A3B0    200    200  -\n"
      "      1  4D3C:0200  04D5C0    100    300  -\n"
      "end: 0C00:0040 (owner -) does not carry the signature:\n"
      "     00 00 00 00 00 00 00 00 00 00 \"..........\" is not \"KVR DRIVER\"\n"
      "arena: none found\n"
      "total 300, exit status 44\n";
  const std::string second_text =
      "image: " + second + " (raw)\n"
      "vector 66h: entry 0000:0198 holds 4D3C:0200\n"
      "      #  handler    linear  units  total  owner\n"
      "      0  4D3C:0200  04D5C0      5      5  -\n"
      "end: a null link, 0000:0000, ends the chain\n"
      "arena: none found\n"
      "total 5, exit status 5\n";

  const Outcome one = report({image});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, first_text);

  // The unreadable image stands between the two good ones, so this shows that the run goes on
  // after it and that it leaves neither a heading nor an extra blank line in the output. The one
  // blank line separates two printed reports.
  const Outcome text = report({image, missing, second});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, first_text + "\n" + second_text);
  EXPECT_EQ(text.err, "census-report: memory image " + missing + ": No such file or directory\n");

  const Outcome json = report({"--json", missing, image, second});
  EXPECT_EQ(json.status, 1);
  // Vector 102 is 66h: the JSON gives the number in decimal, where the text gives it in
  // hexadecimal.
  const std::string first_json = "{\"image\": \"" + image + "\", \"format\": \"raw\", \"cpu\": null, \"beyond_1mib\": null, \"a20\": null, \"upper_memory\": null, \"dump_vector\": null, \"vector\": 102, ";
  const std::string second_json = "{\"image\": \"" + second + "\", \"format\": \"raw\", \"cpu\": null, \"beyond_1mib\": null, \"a20\": null, \"upper_memory\": null, \"dump_vector\": null, \"vector\": 102, ";
  const size_t newline = json.out.find('\n');
  // An assertion that ends the test, because the positions below are counted from this newline and
  // would mean nothing without it.
  ASSERT_NE(newline, std::string::npos) << json.out;
  EXPECT_EQ(json.out.rfind(first_json, 0), 0u) << json.out;
  // The second object starts right after the newline of the first, and the next check wants its
  // own newline to be the last character. Together they fix the form at one object a line, with no
  // blank line between as in the text.
  EXPECT_EQ(json.out.find(second_json), newline + 1) << json.out;
  EXPECT_EQ(json.out.find('\n', newline + 1), json.out.size() - 1) << json.out;
  EXPECT_TRUE(census_test::valid_report_json(json.out.substr(0, newline))) << json.out;
  EXPECT_TRUE(census_test::valid_report_json(json.out.substr(newline + 1))) << json.out;
  EXPECT_EQ(json.err, "census-report: memory image " + missing + ": No such file or directory\n");

  // With no image read there is nothing on standard output, not even an empty frame; the page of
  // --html differs in this.
  const Outcome none_read = report({missing, missing});
  EXPECT_EQ(none_read.status, 1);
  EXPECT_EQ(none_read.out, "");
}

// --html: one page for all the images named, a section for each; of those
// that cannot be read, the reason there and on standard error.
TEST_F(CensusReport, HtmlIsOnePageForAllTheImages) {
  const std::string image = typical_image();
  const std::string missing = dir_ + "/missing.img";
  // The same image is named twice on purpose: a repeated name still gets its own section, so three
  // names give three sections.
  const Outcome page = report({"--html", image, missing, image});
  EXPECT_EQ(page.status, 1);
  EXPECT_EQ(page.err, "census-report: memory image " + missing + ": No such file or directory\n");
  EXPECT_EQ(page.out.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n", 0), 0u) << page.out.substr(0, 200);
  // "</html>\n" is 8 characters long. On a shorter page size() - 8 would wrap round to a huge
  // position and substr would throw.
  ASSERT_GE(page.out.size(), 8u);
  EXPECT_EQ(page.out.substr(page.out.size() - 8), "</html>\n");
  size_t sections = 0;
  // Counts opening tags: a closing "</section" has a slash after its "<" and does not match.
  for (size_t at = page.out.find("<section"); at != std::string::npos; at = page.out.find("<section", at + 1)) ++sections;
  EXPECT_EQ(sections, 3u);
  EXPECT_NE(page.out.find("data-address=\"4D3C:0200\""), std::string::npos);
  EXPECT_NE(page.out.find("exit status 44"), std::string::npos);
  // The number in the id is the image's place on the command line counted from 1, unreadable ones
  // included: the missing image is the second name and gets image-2.
  EXPECT_NE(page.out.find("<section class=\"image unreadable\" id=\"image-2\">\n<h2>" + missing +
                          "</h2>\n<p class=\"warning\">&#9888; this image cannot be read: No such file or directory</p>"),
            std::string::npos);

  // No image read: still a whole page, which says why.
  const Outcome none = report({"--html", missing});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n", 0), 0u) << none.out.substr(0, 200);
  EXPECT_NE(none.out.find("cannot be read: No such file or directory"), std::string::npos);
  ASSERT_GE(none.out.size(), 8u);
  EXPECT_EQ(none.out.substr(none.out.size() - 8), "</html>\n");
}

// An image's name as given, whatever its bytes: one line in the text, a
// valid JSON string (well-formed UTF-8 kept, any other byte as \u00XX).
TEST_F(CensusReport, ImageNamesStayOneLineAndValidJson) {
  ImageBuilder image;
  // The name gathers the bytes that the three outputs treat differently: a quote, a backslash, a
  // newline, FFh (which cannot occur in UTF-8), C3h A9h (one well-formed character), 7Fh and the
  // control byte 01h.
  const std::string path = write_file("q\"b\\s\ne\xFF\xC3\xA9\x7F\x01.img", image.bytes());
  const Outcome text = report({path});
  EXPECT_EQ(text.status, 0) << text.err;
  // The text form escapes byte by byte, so even the well-formed pair C3h A9h comes out as
  // \xC3\xA9, while the quote stays as it is. Cutting after the first newline proves the name did
  // not break the line.
  EXPECT_EQ(text.out.substr(0, text.out.find('\n') + 1),
            "image: " + dir_ + "/q\"b\\\\s\\ne\\xFF\\xC3\\xA9\\x7F\\x01.img (raw)\n");
  const Outcome json = report({"--json", path});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"image\": \"" + dir_ + "/q\\\"b\\\\s\\ne\\u00FF\xC3\xA9\x7F\\u0001.img\", \"format\": \"raw\", ", 0), 0u)
      << json.out;
  EXPECT_TRUE(census_test::valid_report_json(json.out)) << json.out;
  // In the page, echoed as in the text but for its well-formed UTF-8 (the
  // page is UTF-8), its markup characters as references.
  const Outcome page = report({"--html", path});
  EXPECT_EQ(page.status, 0) << page.err;
  // Here the quote becomes a reference and the well-formed pair is kept, but 7Fh, FFh and 01h are
  // shown as \x escapes, as in the text.
  EXPECT_NE(page.out.find("<h2>" + dir_ + "/q&quot;b\\\\s\\ne\\xFF\xC3\xA9\\x7F\\x01.img (raw)"), std::string::npos)
      << page.out.substr(0, 3000);
}

// The check the JSON above passes is no formality.
TEST(JsonCheck, RejectsWhatIsNotJson) {
  EXPECT_TRUE(JsonCheck::valid(R"({"a": [1, -2.5e3, true, null, "\u00FF\n"], "b": {}})"));
  EXPECT_TRUE(JsonCheck::valid("\"\xC3\xA9\xF0\x9F\x98\x80\""));
  // Among these are a lead byte without its continuation (C3h), a surrogate encoded as UTF-8 (EDh
  // A0h 80h), a bare control byte, the escape \x that JSON does not have, a leading zero and two
  // values in one text.
  for (const char* text : {"", "{", "{\"a\" 1}", "[1,]", "\"\xFF\"", "\"\xC3\"", "\"\xED\xA0\x80\"", "\"\x01\"",
                           "\"\\x41\"", "01", "{} {}", "nul"}) {
    EXPECT_FALSE(JsonCheck::valid(text)) << text;
  }
}

// `-` is standard input, as given to the program.
TEST_F(CensusReport, AnImageOfMinusIsStandardInput) {
  const std::string image = typical_image();
  const Outcome text = run_program(CENSUS_REPORT_EXECUTABLE, {"-"}, {}, image);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind("image: - (raw)\nvector 66h: entry 0000:0198 holds 1A2B:0100\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\ntotal 300, exit status 44\n"), std::string::npos) << text.out;
  // The pipe feeds the program something it cannot rewind, and 67 is hexadecimal, hence 103 in the
  // expected JSON.
  const Outcome piped = run_program(
      "/bin/bash", {"-c", "cat '" + image + "' | '" + CENSUS_REPORT_EXECUTABLE + "' --json --vector 67 -"}, {});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.rfind(R"({"image": "-", "format": "raw", "cpu": null, "beyond_1mib": null, "a20": null, "upper_memory": null, "dump_vector": null, "vector": 103, )", 0), 0u) << piped.out;
  EXPECT_TRUE(census_test::valid_report_json(piped.out)) << piped.out;

  // A pipe on standard input holds one image: a second `-` is refused, not
  // read as whatever the first left of it.
  const Outcome twice = run_program(
      "/bin/bash", {"-c", "cat '" + image + "' | '" + CENSUS_REPORT_EXECUTABLE + "' --json - -"}, {});
  EXPECT_EQ(twice.status, 1) << twice.err;
  EXPECT_EQ(twice.err, "census-report: memory image -: standard input was read already\n");
  EXPECT_EQ(twice.out.rfind(R"({"image": "-", "format": "raw", )", 0), 0u) << twice.out;
  // One newline means one object: the refused second name adds no line to the output.
  EXPECT_EQ(std::count(twice.out.begin(), twice.out.end(), '\n'), 1) << twice.out;

  // A regular file there is read as often as it is named, by any name.
  const Outcome file_twice = run_program(CENSUS_REPORT_EXECUTABLE, {"--json", "-", image, "-"}, {}, image);
  EXPECT_EQ(file_twice.status, 0) << file_twice.err;
  EXPECT_EQ(file_twice.err, "");
  EXPECT_EQ(std::count(file_twice.out.begin(), file_twice.out.end(), '\n'), 3) << file_twice.out;
}

// The heading says what the dump records of the CPU and, before the walk,
// how it read memory at and past 1 MiB: wrapped where the dump holds none
// of it, from the dump where it does.
TEST_F(CensusReport, TheHeadingSaysWhatTheDumpSawAndHowItWasRead) {
  // In a 1 MiB image this address wraps to 1000F0h - 100000h = 000F0h; in the longer one it is
  // held as it stands. The same pointer thus leads to both notes.
  const FarPtr in_the_hma = make_far_ptr(0xFFFF, 0x0100);  // linear 1000F0h
  ImageBuilder megabyte, longer(0x110000);
  megabyte.put_chain(0x66, {in_the_hma}, {5}, NOWHERE);
  longer.put_chain(0x66, {in_the_hma}, {9}, NOWHERE);
  census_test::ElfLayout paging;
  paging.qemu_note = true;
  // The heading's "CPU in V86 mode, paging on" rests on these registers: the VM flag together with
  // protected mode gives the mode, the PG bit the paging.
  paging.cr0 = census_test::CR0_PG | census_test::CR0_PE;
  paging.rflags = census_test::EFLAGS_VM;
  ImageBuilder typical;
  census_test::put_typical_chain(typical);
  const std::vector<uint8_t>& bytes = typical.bytes();
  // Conventional memory up to 640 KiB. Both drivers of the typical chain lie below A0000h, so the
  // walk finds them in this segment.
  census_test::ElfSegment low{0, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 0xA0000)};
  // by linear address, as dump-guest-memory -p writes it: upper memory from
  // a page of extended memory
  census_test::ElfSegment upper{0x300000, std::vector<uint8_t>(bytes.begin() + 0xC0000, bytes.end())};
  // The segment's physical address is 300000h, but its bytes belong at linear C0000h. Without this
  // virtual address nothing in the segment would tell the reader where the program saw them.
  upper.vaddr = 0xC0000;
  // The notes depend on where the walk read, not on the image alone: the typical chain stays below
  // 1 MiB, so its row expects no note and null for "beyond_1mib".
  const struct {
    std::string image;
    std::string heading;  // the lines before the vector line
    std::string json;     // the members between "format" and "vector"
  } cases[] = {
      {write_file("megabyte.img", megabyte.bytes()),
       " (raw)\nnote: the walk read at or past 100000h, which the dump does not hold: read as\n"
       "      an 8086 reads it, wrapped to 1 MiB lower (A20 off)\n",
       R"("raw", "cpu": null, "beyond_1mib": "wrapped", "a20": "no_bytes_there", "upper_memory": null, )"
       R"("dump_vector": null, )"},
      {write_file("longer.img", longer.bytes()),
       " (raw)\nnote: the walk read at or past 100000h from the dump: what DOS saw only if A20\n"
       "      was on when the dump was taken\n",
       R"("raw", "cpu": null, "beyond_1mib": "held", "a20": "held", "upper_memory": null, "dump_vector": null, )"},
      {write_file("typical.img", typical.bytes()), " (raw)\n",
       R"("raw", "cpu": null, "beyond_1mib": null, "a20": null, "upper_memory": null, "dump_vector": null, )"},
      // the CPU folded onto a line of its own where the name leaves it no room
      {write_file("paging.elf", census_test::ElfWriter(paging).core({low, upper})),
       " (ELF64 core;\n     CPU in V86 mode, paging on)\n",
       R"("ELF64 core", "cpu": {"mode": "v86", "paging": true}, "beyond_1mib": null, "a20": null, )"
       R"("upper_memory": null, "dump_vector": null, )"},
  };
  for (const auto& c : cases) {
    const Outcome text = report({c.image});
    EXPECT_EQ(text.status, 0) << c.image << ": " << text.err;
    // Everything before the vector line is compared exactly, so an unexpected extra note fails as
    // surely as a missing one.
    EXPECT_EQ(text.out.substr(0, text.out.find("vector 66h")), "image: " + c.image + c.heading) << c.image;
    const Outcome json = report({"--json", c.image});
    EXPECT_EQ(json.out.rfind("{\"image\": \"" + c.image + "\", \"format\": " + c.json + "\"vector\": 102, ", 0), 0u)
        << json.out;
    EXPECT_TRUE(JsonCheck::valid(json.out)) << json.out;
  }
}

// The members after "a20" of an image with no upper memory unshown and no
// vector of its own.
#define NO_NOTES "\"upper_memory\": null, \"dump_vector\": null, "

TEST_F(CensusReport, TheVectorComesFromTheOptionThenTheEnvironmentThenTheDefault) {
  const std::string image = typical_image();
  // The vector member begins with the value of "beyond_1mib", because the search below builds its
  // text up to that key. In the last two rows the entries lie past 1 MiB: FFFF:8000 is FFFF0h +
  // 8000h = 107FF0h, read at 07FF0h after the wrap, and FFFF:FFFC is 10FFECh. A bad number in the
  // environment falls back to 66h, whereas after --vector it is a usage error.
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string vector;
  } cases[] = {
      {{}, {}, "null, \"a20\": null, " NO_NOTES "\"vector\": 102"},
      {{}, {"KVR DS=67"}, "null, \"a20\": null, " NO_NOTES "\"vector\": 103"},
      {{}, {"KVR DS=zz"}, "null, \"a20\": null, " NO_NOTES "\"vector\": 102"},  // holds no number: the default, as for the census
      {{}, {"kvr ds=67"}, "null, \"a20\": null, " NO_NOTES "\"vector\": 102"},
      {{"--vector", "67"}, {}, "null, \"a20\": null, " NO_NOTES "\"vector\": 103"},
      {{"--vector", "67"}, {"KVR DS=68"}, "null, \"a20\": null, " NO_NOTES "\"vector\": 103"},
      {{"--vector", " 0x67junk"}, {}, "null, \"a20\": null, " NO_NOTES "\"vector\": 103"},
      // entries past 1 MiB in a 1 MiB image: read wrapped
      {{"--vector=2000"}, {}, "\"wrapped\", \"a20\": \"no_bytes_there\", " NO_NOTES "\"vector\": 8192, \"entry\": \"FFFF:8000\""},
      {{"--vector", "-1"}, {}, "\"wrapped\", \"a20\": \"no_bytes_there\", " NO_NOTES "\"vector\": 65535, \"entry\": \"FFFF:FFFC\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // Appended after the case's own arguments, since "--" ends the options and what follows it is
    // taken as an image.
    arguments.insert(arguments.end(), {"--json", "--", image});
    std::vector<std::string> environment = c.environment;
    const Outcome outcome = report(arguments, environment);
    const std::string where = shown(c.arguments) + shown(c.environment);
    EXPECT_EQ(outcome.status, 0) << where << ": " << outcome.err;
    EXPECT_NE(outcome.out.find("\"format\": \"raw\", \"cpu\": null, \"beyond_1mib\": " + c.vector), std::string::npos)
        << where << ": " << outcome.out;
    EXPECT_TRUE(census_test::valid_report_json(outcome.out)) << where << ": " << outcome.out;
  }
}

// An image of random chains: headers anywhere (some across a segment's
// end), ending at no driver, at a spoiled signature or looping back.
std::vector<uint8_t> random_image(std::mt19937& random, uint16_t number) {
  // n must not be zero; the calls with the chain's length are therefore guarded by length != 0.
  auto below = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  // Half of the images are 1 MiB long and half reach past it, so reads there are sometimes wrapped
  // and sometimes held. A random fill byte leaves non-zero memory around the headers.
  ImageBuilder image(below(2) ? 0x100000 : 0x110000, static_cast<uint8_t>(below(2) ? 0 : below(256)));
  std::vector<FarPtr> handlers;
  std::vector<uint8_t> units;
  const uint32_t length = below(40);
  for (uint32_t i = 0; i < length; ++i) {
    // About one offset in eight falls in FFE8h to FFFFh, the last 24 bytes of a segment, where a
    // header runs over the segment's end. Uniform offsets would seldom land there.
    const uint16_t offset = below(8) == 0 ? static_cast<uint16_t>(0xFFE8 + below(24)) : static_cast<uint16_t>(below(0x10000));
    handlers.push_back(make_far_ptr(static_cast<uint16_t>(0x0060 + below(0xFFA0)), offset));
    units.push_back(static_cast<uint8_t>(below(256)));
  }
  FarPtr end = make_far_ptr(static_cast<uint16_t>(below(0x10000)), static_cast<uint16_t>(below(0x10000)));
  // Links the last driver back to one of the chain, possibly itself, so the programs must cope
  // with a loop.
  if (length != 0 && below(2) == 0) end = handlers[below(length)];
  image.put_chain(number, handlers, units, end);
  if (length != 0 && below(4) == 0) {
    const FarPtr spoiled = handlers[below(length)];
    // Overwrites one of the signature's ten bytes. The random value can equal the old one, and
    // headers may also overlap, so the caller gets no expected total from here and has to work it
    // out from the bytes.
    image.put_byte(census::plus(spoiled, static_cast<uint16_t>(census::SIGNATURE_OFFSET + below(10))),
                   static_cast<uint8_t>(below(256)));
  }
  return image.bytes();
}

// The numbers count only when parsed is true; a failed match may leave some of them filled in.
struct JsonSummary {
  bool parsed;
  unsigned total, status, handlers, unit_sum;
};

JsonSummary summary_of(const std::string& json) {
  JsonSummary summary{false, 0, 0, 0, 0};
  // The last occurrence is wanted, as the report's own total closes the object.
  const size_t ending = json.rfind(", \"total\": ");
  char close = 0;
  if (ending == std::string::npos ||
      sscanf(json.c_str() + ending, ", \"total\": %u, \"status\": %u, \"arena\": null%c", &summary.total, &summary.status,
             &close) != 3 ||
      close != '}') {
    return summary;
  }
  summary.parsed = true;
  const std::string unit = "\"unit_count\": ";
  const size_t handlers_end = json.find("], \"end\": ");  // not the handlers beyond a near miss
  // Ends at npos as well, since npos is not less than handlers_end.
  for (size_t at = json.find(unit); at < handlers_end; at = json.find(unit, at + 1)) {
    ++summary.handlers;
    // stoul stops at the first character after the digits. The sum is kept to 16 bits like the
    // census's total, so 65500 + 100 gives 64.
    summary.unit_sum = (summary.unit_sum + static_cast<unsigned>(std::stoul(json.substr(at + unit.size())))) % 65536;
  }
  return summary;
}

// On every image the report's total and status are the census's: the host
// census's exit status, and the total of the plain reference walk.
TEST_F(CensusReport, AgreesWithTheCensusOnManyImages) {
  // A fixed seed, so that a failing round comes back on the next run.
  std::mt19937 random(20261222);
  // Besides ordinary vectors these cover entries past 1 MiB (2000h and FFFFh) and a look-alike:
  // 4066h * 4 = 10198h, whose low 16 bits are the 0198h of vector 66h.
  const uint16_t numbers[] = {0x66, 0x67, 0xFF, 0x2000, 0x4066, 0xFFFF};
  for (int round = 0; round < 150; ++round) {
    const uint16_t number = numbers[random() % (sizeof numbers / sizeof numbers[0])];
    const std::vector<uint8_t> bytes = random_image(random, number);
    const std::string image = write_file("random.img", bytes);
    char hex[8];
    snprintf(hex, sizeof hex, "%X", number);
    const std::string where = "round " + std::to_string(round) + ", vector " + hex;

    const Outcome census = run_program(CENSUS_EXECUTABLE, {}, {"KVR_MEMORY_IMAGE=" + image, std::string("KVR DS=") + hex});
    // The JSON run gets the number from the option and the text run from the environment, so the
    // agreement below covers both ways of naming the vector.
    const Outcome json = report({"--json", "--vector", hex, image});
    const Outcome text = report({image}, {std::string("KVR DS=") + hex});
    ASSERT_EQ(json.status, 0) << where << ": " << json.err;
    EXPECT_TRUE(census_test::valid_report_json(json.out)) << where << ": " << json.out;
    const JsonSummary summary = summary_of(json.out);
    ASSERT_TRUE(summary.parsed) << where << ": " << json.out;

    // The reference walk reads a full address space laid out from the same bytes, not the image
    // file, so its total does not come from either program's output.
    std::vector<uint8_t> space(platform::RealModeMemory::ADDRESS_SPACE);
    platform::lay_out_address_space(bytes.data(), bytes.size(), space.data());
    const uint16_t walked = census_test::reference_walk(number, space);
    // The walk checks the whole 16-bit total. The census's exit status, compared next, carries
    // only its low byte.
    EXPECT_EQ(summary.total, walked) << where;
    EXPECT_EQ(summary.status, static_cast<unsigned>(census.status)) << where;
    // The units of the listed handlers must add up to the total, so a driver that was counted but
    // not listed, or listed twice, shows here.
    EXPECT_EQ(summary.unit_sum, summary.total) << where;
    // Searched from the end, because the table's heading also holds the word "total " before the
    // closing line.
    EXPECT_EQ(text.out.substr(text.out.rfind("total ")),
              "total " + std::to_string(summary.total) + ", exit status " + std::to_string(census.status) + "\n")
        << where;
  }
}

}  // namespace
