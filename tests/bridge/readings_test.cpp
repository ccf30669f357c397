// The readings that turn bridge-data values into what the commands need.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "pushwren/bridge/readings.h"
#include "pushwren/platform/bool_value.h"

namespace pushwren {
namespace {

using boost::json::value;

// boost::json::parse throws on bad text, so every literal given to it here must be valid JSON.
value parsed(std::string_view text) { return boost::json::parse(text); }

// The bounds badgeCount clamps to when a number or decimal string lies outside the range of long.
constexpr long kMax = std::numeric_limits<long>::max();
constexpr long kMin = std::numeric_limits<long>::min();

// kindOf reports booleans as numbers, and both JSON null and a null pointer as none.
TEST(ValueKinds, BooleansAreNumbersAndNullPassesNoTest) {
  const auto check = [](std::string_view text, ValueKind kind) {
    const auto v = parsed(text);
    EXPECT_EQ(kindOf(&v), kind) << text;
  };
  check("null", ValueKind::none);
  check("true", ValueKind::number);
  check("false", ValueKind::number);
  check("0", ValueKind::number);
  check("-0", ValueKind::number);
  check("18446744073709551615", ValueKind::number);
  check("1e308", ValueKind::number);
  check(R"("")", ValueKind::string);
  check(R"("42")", ValueKind::string);
  check("{}", ValueKind::map);
  check("[]", ValueKind::list);
  EXPECT_EQ(kindOf(nullptr), ValueKind::none);
}

// Leading whitespace, one sign and leading zeros are skipped in a string; the next character
// decides. "  +0009" reaches '9' and is true, "-0" reaches the end and is false, "+-1" stops at
// '-'. Numbers are true when nonzero; null, maps and lists are false whatever they hold.
TEST(BooleanReading, StringsByTheirFirstSignificantCharacterNumbersByZero) {
  const auto check = [](std::string_view text, bool expected) {
    const auto v = parsed(text);
    EXPECT_EQ(boolValue(v), expected) << text;
  };
  for (const char* yes : {R"("true")", R"("yes")", R"("1")", R"("YES")", R"("T")", R"("  +0009")", R"("-1")",
                          R"("\t y")", R"("tx")", R"("5 apples")", "1", "-1", "0.5", "1e308", "true"}) {
    check(yes, true);
  }
  for (const char* no :
       {R"("false")", R"("no")", R"("0")", R"("")", R"("   ")", R"("+")", R"("-0")", R"("000")", R"("x1")", R"("on")",
        R"("+-1")", "0", "-0", "0.0", "false", "null", "{}", R"({"a":true})", "[true]"}) {
    check(no, false);
  }
  EXPECT_FALSE(boolValue(nullptr));
}

// One decoding pass only: "%25" becomes "%" and is not decoded again, '+' stays a plus, and text
// without escapes parses as it is.
TEST(PercentEncodedJson, DecodesOnceThenParses) {
  const auto check = [](std::string_view text, std::optional<std::string_view> expected) {
    const auto result = percentEncodedJson(text);
    if (expected) {
      ASSERT_TRUE(result) << text;
      EXPECT_EQ(*result, parsed(*expected)) << text;
    } else {
      EXPECT_FALSE(result) << text;
    }
  };
  check("%7B%22c%22%3A%223%22%7D", R"({"c":"3"})");
  check(R"({"c":"3"})", R"({"c":"3"})");
  check("%7B%22a%22%3A%22b+c%22%7D", R"({"a":"b+c"})");
  check("%7B%22a%22%3A%22%25%22%7D", R"({"a":"%"})");
  check("%5B1%5D", "[1]");
  check("%5B%22a%22%2C%22b%22%5D", R"(["a","b"])");
  check("42", "42");
  check("", std::nullopt);
  check("not json", std::nullopt);
  check("%7B", std::nullopt);
  check(R"({"a":"%"})", std::nullopt);  // the "%" is a malformed escape
  // The escape decodes, but the JSON parser refuses the resulting byte.
  check("%7B%22a%22%3A%22%FF%22%7D", std::nullopt);
  // Text after a complete JSON value is refused, not ignored.
  check("{\"a\":1}trailing", std::nullopt);
}

// A map is returned unchanged; a string is read with percentEncodedJson and kept only when that
// yields a map.
TEST(MapReading, MapsAsTheyAreAndStringsThatHoldAMap) {
  const auto check = [](std::string_view text, std::optional<std::string_view> expected) {
    const auto v = parsed(text);
    const auto result = mapReading(&v);
    if (expected) {
      ASSERT_TRUE(result) << text;
      EXPECT_EQ(*result, parsed(*expected).as_object()) << text;
    } else {
      EXPECT_FALSE(result) << text;
    }
  };
  check(R"({"a":"1","b":[null,{"c":-0}]})", R"({"a":"1","b":[null,{"c":-0}]})");
  check(R"("%7B%22c%22%3A%223%22%7D")", R"({"c":"3"})");
  check(R"("{}")", "{}");
  // Decodes to a list, which is not a map.
  check(R"("%5B1%5D")", std::nullopt);
  // Parses to a JSON string, which is not unwrapped a second time.
  check(R"("\"{}\"")", std::nullopt);
  check(R"("%zz")", std::nullopt);
  check("[]", std::nullopt);
  check("1", std::nullopt);
  check("true", std::nullopt);
  check("null", std::nullopt);
  EXPECT_FALSE(mapReading(nullptr));
}

// Integers print all their digits, even at the int64 and uint64 extremes; doubles print the
// shortest text that reads back the same.
TEST(NumberString, IntegersAsDigitsBooleansAsBitsOthersShortest) {
  const auto check = [](const value& number, std::string_view expected) {
    EXPECT_EQ(numberString(number), expected) << boost::json::serialize(number);
  };
  check(value(42), "42");
  check(value(-7), "-7");
  check(value(0), "0");
  check(value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  check(value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  check(value(true), "1");
  check(value(false), "0");
  check(value(4.5), "4.5");
  check(value(0.1), "0.1");
  check(value(100.0), "100");
  check(value(-0.0), "-0");
  check(value(1e308), "1e+308");
  check(value(1.0 / 3), "0.3333333333333333");
  // "1e2" parses as a double, so it prints "100" and not "1e+02".
  check(parsed("1e2"), "100");
  // Too large for uint64, so the parser makes it a double.
  check(parsed("123456789012345678901234567890"), "1.2345678901234568e+29");
}

// Numbers are cut toward zero and then clamped to long; strings must be plain decimals: an
// optional sign, digits, and an optional fraction with digits on both sides of the point.
TEST(BadgeCount, NumbersAndPlainDecimalStringsCutTowardZeroAndHeldInRange) {
  const auto check = [](std::string_view text, std::optional<long> expected) {
    const auto v = parsed(text);
    EXPECT_EQ(badgeCount(&v), expected) << text;
  };
  check("3", 3);
  check("0", 0);
  check("-2", -2);
  check("true", 1);
  check("false", 0);
  check("3.9", 3);
  check("-3.9", -3);
  check("-0", 0);
  check("-0.0", 0);
  check("1e308", kMax);
  check("-1e308", kMin);
  check("9223372036854775807", kMax);
  check("18446744073709551615", kMax);
  check("-9223372036854775808", kMin);
  check(R"("3")", 3);
  check(R"("+3")", 3);
  check(R"("-3")", -3);
  check(R"("007")", 7);
  check(R"("3.9")", 3);
  check(R"("-3.9")", -3);
  check(R"("-0")", 0);
  check(R"("9223372036854775807")", kMax);
  check(R"("9223372036854775808")", kMax);
  check(R"("-9223372036854775808")", kMin);
  check(R"("-9223372036854775809")", kMin);
  check(R"("99999999999999999999999999999999999999")", kMax);
  // The fraction is cut first, and the magnitude is past long, so the result clamps to kMin.
  check(R"("-99999999999999999999999999999999999999.5")", kMin);
  // Whitespace, exponents, hex, separators and a bare point or sign are all refused, as are null
  // and containers.
  for (const char* refused :
       {R"("")", R"("abc")", R"("3a")", R"(" 3")", R"("3 ")", R"("3.")", R"(".5")", R"("1e3")", R"("+")", R"("-")",
        R"("1,000")", R"("1.2.3")", R"("0x10")", R"("--1")", "null", "{}", "[3]"}) {
    check(refused, std::nullopt);
  }
  EXPECT_EQ(badgeCount(nullptr), std::nullopt);
}

}  // namespace
}  // namespace pushwren
