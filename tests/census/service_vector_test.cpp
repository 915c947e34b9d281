/*
 * Runs the shared case tables through the two stages of choosing a vector: reading a number from
 * an entry's value, and finding that entry in a whole environment, with 66h where no number
 * results.
 */
#include "census/service_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/environment.h"
#include "tests/census/service_vector_cases.h"

namespace {

using census::CStringText;
using census::parse_vector_value;
using census_cases::quoted;
using census_cases::ValueCase;

void expect_value(const ValueCase& c) {
  const census::ParsedVector parsed = parse_vector_value(CStringText(c.text.c_str()));
  if (c.expected == census_cases::NO_NUMBER) {
    EXPECT_FALSE(parsed.has_number) << quoted(c.text) << " read as " << parsed.number;
  } else {
    EXPECT_TRUE(parsed.has_number) << quoted(c.text);
    EXPECT_EQ(parsed.number, c.expected) << quoted(c.text);
  }
}

// An unknown group name throws, so a misspelt one fails the test instead of passing with no cases.
void expect_values(const std::string& group) {
  for (const ValueCase& c : census_cases::value_cases(group)) expect_value(c);
}

TEST(ParseVectorValue, ReadsNumbers) { expect_values("reads numbers"); }
TEST(ParseVectorValue, SkipsLeadingWhiteSpaceOnly) { expect_values("white space"); }
TEST(ParseVectorValue, NegatesModulo32Bits) { expect_values("negation"); }
TEST(ParseVectorValue, StopsAtTheFirstCharacterThatIsNoDigit) { expect_values("first non-digit"); }
TEST(ParseVectorValue, PrefixAfterZeroOnly) { expect_values("prefix after zero"); }
TEST(ParseVectorValue, NoNumber) { expect_values("no number"); }
TEST(ParseVectorValue, WideValues) { expect_values("wide values"); }
// 32765 zeros and 66 make 32767 characters and read as 66h; one more zero pushes the last digit
// past the limit, leaving 6.
TEST(ParseVectorValue, ReadsAtMostTheLimit) { expect_values("limit"); }

// The list borrows its pointers from entries and ends in a null, which stands alone for an empty
// environment.
uint16_t select_from(const std::vector<std::string>& entries) {
  std::vector<const char*> list;
  for (const std::string& entry : entries) list.push_back(entry.c_str());
  list.push_back(nullptr);
  return census::select_service_vector(platform::Environment(list.data()));
}

TEST(SelectServiceVector, LooksUpTheFirstExactEntry) {
  for (const census_cases::EnvironmentCase& c : census_cases::environment_cases()) {
    EXPECT_EQ(select_from(c.entries), c.expected) << c.why;
  }
}

}  // namespace
