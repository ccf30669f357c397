/*
 * Table test for readSendAfter, which turns a send_after text into Unix seconds or refuses it with
 * nullopt. The accepted forms include a T or a space between date and time, Z, UTC, GMT with an
 * offset, and numeric offsets with or without a colon. They also include fractional seconds, which
 * are dropped, a missing seconds field, a seconds value of 60, text with no zone, read as UTC, and
 * whitespace around the text. The refused forms are impossible dates and times, malformed offsets,
 * unknown zone names and trailing text, including inputs tens of kilobytes long.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "sim/playground/push_api/send_after_date.h"

namespace pushwren::sim::playground {
namespace {

// The instant that every accepted form in the table maps to, with seconds added where the text
// carries them.
constexpr std::int64_t kElevenDecemberHalfPastNine = 1796981400;  // 2026-12-11 09:30:00 UTC

struct DateCase {
  std::string text;
  std::optional<std::int64_t> seconds;
};

// gtest finds this PrintTo by argument lookup when it names a failing case. It prints at most 40
// characters plus the size, so the 40 KiB inputs don't flood the output.
void PrintTo(const DateCase& c, std::ostream* out) {
  *out << '"' << c.text.substr(0, 40)
       << (c.text.size() > 40 ? "...\" (" + std::to_string(c.text.size()) + " bytes)" : "\"");
}

class SendAfter : public ::testing::TestWithParam<DateCase> {};

TEST_P(SendAfter, ReadsTheTimeOrRefusesTheText) {
  // The streamed text, cut to 80 characters, shows which input failed.
  EXPECT_EQ(readSendAfter(GetParam().text), GetParam().seconds) << GetParam().text.substr(0, 80);
}

// Offsets are subtracted to reach UTC: 10:30 at +01:00 less one hour, and 04:00 at -0530 plus five
// and a half hours, both give the Z instant. Seconds of 60 read as one minute past, while 61 is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, SendAfter,
    ::testing::Values(
        // The forms a backend writes.
        DateCase{"2026-12-11T09:30:00Z", kElevenDecemberHalfPastNine},
        DateCase{"2026-12-11 09:30:00 UTC", kElevenDecemberHalfPastNine},
        DateCase{"2026-12-11T10:30:00+01:00", kElevenDecemberHalfPastNine},
        DateCase{"2026-12-11 01:30:00 GMT-0800", kElevenDecemberHalfPastNine},
        DateCase{"2026-12-11T09:30:00.250Z", kElevenDecemberHalfPastNine},
        DateCase{"2026-12-11T09:30", kElevenDecemberHalfPastNine},
        DateCase{"2026-12-11T09:30:45", kElevenDecemberHalfPastNine + 45},
        DateCase{"2026-12-11T09:30:60Z", kElevenDecemberHalfPastNine + 60},
        DateCase{"2026-12-11T04:00:00-0530", kElevenDecemberHalfPastNine},
        DateCase{"  2026-12-11T09:30:00Z\t\n", kElevenDecemberHalfPastNine},
        DateCase{"2026-12-11T09:30:00 Z +00:00 ", kElevenDecemberHalfPastNine},
        DateCase{"2026-12-11T09:30:00Z" + std::string(std::size_t{40} * 1024, ' '), kElevenDecemberHalfPastNine},
        DateCase{std::string(std::size_t{40} * 1024, ' ') + "2026-12-11T09:30:00Z", kElevenDecemberHalfPastNine},
        DateCase{"1970-01-01T00:00:00Z", 0}, DateCase{"2028-02-29T00:00:00Z", 1835395200},
        // Not a time.
        DateCase{"", std::nullopt}, DateCase{"in an hour", std::nullopt},
        DateCase{"2026-02-30T09:30:00Z", std::nullopt}, DateCase{"2026-13-11T09:30:00Z", std::nullopt},
        DateCase{"2026-00-11T09:30:00Z", std::nullopt}, DateCase{"2026-12-11T25:30:00Z", std::nullopt},
        DateCase{"2026-12-11T09:60:00Z", std::nullopt}, DateCase{"2026-12-11T09:30:61Z", std::nullopt},
        DateCase{"2026-12-11T09:30:00+24:00", std::nullopt}, DateCase{"2026-12-11T09:30:00+01:60", std::nullopt},
        DateCase{"2026-12-11T09:30:00+1", std::nullopt}, DateCase{"2026-12-11T09:30:00.Z", std::nullopt},
        DateCase{"2026-12-11T09:30:0Z", std::nullopt}, DateCase{"2026-12-11X09:30:00Z", std::nullopt},
        DateCase{"26-12-11T09:30:00Z", std::nullopt}, DateCase{"2026-12-11T09:30:00Zulu", std::nullopt},
        DateCase{"2026-12-11T09:30:00 CET", std::nullopt},
        DateCase{"2026-12-11T09:30:00Z" + std::string(std::size_t{40} * 1024, ' ') + "x", std::nullopt},
        DateCase{"2026-12-11T09:30:00" + std::string(std::size_t{40} * 1024, '0'), std::nullopt}));

}  // namespace
}  // namespace pushwren::sim::playground
