/*
 * Tests the comparison of a produced trace against an expected one. sameTraceValue decides whether
 * one expected JSON value matches one produced value. compareTraces walks both lists of lines and
 * reports the first difference as zero-based line indexes into each list. A "..." line in the
 * expectation stands for any run of produced lines.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "sim/scenario/trace_compare.h"

namespace pushwren::sim {
namespace {

// Parses each text into a JSON value, one per trace line.
std::vector<boost::json::value> lines(std::initializer_list<const char*> texts) {
  std::vector<boost::json::value> parsed;
  for (const char* text : texts) parsed.push_back(boost::json::parse(text));
  return parsed;
}

struct SameCase {
  const char* expected;
  const char* got;
  bool same;
};

class SameTraceValue : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameTraceValue, ComparesAsJsonValues) {
  const auto& c = GetParam();
  EXPECT_EQ(sameTraceValue(boost::json::parse(c.expected), boost::json::parse(c.got)), c.same)
      << c.expected << " vs " << c.got;
}

// Key order in objects does not matter, but array order and extra keys do. Numbers compare by
// value, so 1 equals 1.0, but never equal a boolean. -3 differs from the unsigned number with the
// same 64-bit pattern. A trailing * in the expected string matches any rest, even an empty one. A
// * in the produced string has no special meaning.
INSTANTIATE_TEST_SUITE_P(Table, SameTraceValue,
                         ::testing::Values(SameCase{R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},
                                           SameCase{R"({"a":1})", R"({"a":1,"b":2})", false},
                                           SameCase{"[1,2]", "[2,1]", false}, SameCase{"1", "true", false},
                                           SameCase{"0", "false", false}, SameCase{"1", "1.0", true},
                                           SameCase{"-3", "18446744073709551613", false},
                                           SameCase{"null", "null", true}, SameCase{"null", "\"\"", false},
                                           SameCase{R"("An error occurred retrieving x: *")",
                                                    R"("An error occurred retrieving x: Connection refused")", true},
                                           SameCase{R"("abc*")", R"("ab")", false}, SameCase{R"("*")", R"("")", true},
                                           SameCase{R"("abc")", R"("abc*")", false}));

// The index where traces differ is reported as a zero-based index, the same 1 in both traces. When
// one trace runs out first, its reported index equals its length.
TEST(CompareTraces, FindsTheFirstDifferenceWithItsLineNumbers) {
  EXPECT_FALSE(compareTraces(lines({"[1]", "[2]"}), lines({"[1]", "[2]"})));
  const auto differs = compareTraces(lines({"[1]", "[2]", "[3]"}), lines({"[1]", "[9]", "[3]"}));
  ASSERT_TRUE(differs);
  EXPECT_EQ(differs->expectedLine, 1u);
  EXPECT_EQ(differs->gotLine, 1u);

  const auto shorter = compareTraces(lines({"[1]", "[2]"}), lines({"[1]"}));
  ASSERT_TRUE(shorter);
  EXPECT_EQ(shorter->gotLine, 1u);
  const auto longer = compareTraces(lines({"[1]"}), lines({"[1]", "[2]"}));
  ASSERT_TRUE(longer);
  EXPECT_EQ(longer->expectedLine, 1u);
}

// "..." may match zero lines, all remaining lines, or the whole of an empty trace. Lines after it
// must still appear: in the last case [4] never comes, so the traces differ.
TEST(CompareTraces, EllipsisMatchesAnyRunOfLinesNoneIncluded) {
  EXPECT_FALSE(compareTraces(lines({"[1]", R"("...")", "[4]"}), lines({"[1]", "[2]", "[3]", "[4]"})));
  EXPECT_FALSE(compareTraces(lines({"[1]", R"("...")", "[4]"}), lines({"[1]", "[4]"})));
  EXPECT_FALSE(compareTraces(lines({R"("...")"}), lines({})));
  EXPECT_FALSE(compareTraces(lines({"[1]", R"("...")"}), lines({"[1]", "[2]"})));
  EXPECT_TRUE(compareTraces(lines({"[1]", R"("...")", "[4]"}), lines({"[1]", "[2]"})));
}

}  // namespace
}  // namespace pushwren::sim
