#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "sim/playground/push_api/send_after_date.h"

namespace pushwren::sim::playground {
namespace {

constexpr std::int64_t kElevenDecemberHalfPastNine = 1796981400;  // 2026-12-11 09:30:00 UTC

struct Case {
  std::string text;
  std::optional<std::int64_t> seconds;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << '"' << c.text.substr(0, 40)
       << (c.text.size() > 40 ? "...\" (" + std::to_string(c.text.size()) + " bytes)" : "\"");
}

class SendAfter : public ::testing::TestWithParam<Case> {};

TEST_P(SendAfter, ReadsTheTimeOrRefusesTheText) {
  EXPECT_EQ(readSendAfter(GetParam().text), GetParam().seconds) << GetParam().text.substr(0, 80);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SendAfter,
    ::testing::Values(
        // The forms a backend writes.
        Case{"2026-12-11T09:30:00Z", kElevenDecemberHalfPastNine},
        Case{"2026-12-11 09:30:00 UTC", kElevenDecemberHalfPastNine},
        Case{"2026-12-11T10:30:00+01:00", kElevenDecemberHalfPastNine},
        Case{"2026-12-11 01:30:00 GMT-0800", kElevenDecemberHalfPastNine},
        Case{"2026-12-11T09:30:00.250Z", kElevenDecemberHalfPastNine},
        Case{"2026-12-11T09:30", kElevenDecemberHalfPastNine},
        Case{"2026-12-11T09:30:45", kElevenDecemberHalfPastNine + 45},
        Case{"2026-12-11T09:30:60Z", kElevenDecemberHalfPastNine + 60},
        Case{"2026-12-11T04:00:00-0530", kElevenDecemberHalfPastNine},
        Case{"  2026-12-11T09:30:00Z\t\n", kElevenDecemberHalfPastNine},
        Case{"2026-12-11T09:30:00 Z +00:00 ", kElevenDecemberHalfPastNine},
        Case{"2026-12-11T09:30:00Z" + std::string(std::size_t{40} * 1024, ' '), kElevenDecemberHalfPastNine},
        Case{std::string(std::size_t{40} * 1024, ' ') + "2026-12-11T09:30:00Z", kElevenDecemberHalfPastNine},
        Case{"1970-01-01T00:00:00Z", 0}, Case{"2028-02-29T00:00:00Z", 1835395200},
        // Not a time.
        Case{"", std::nullopt}, Case{"in an hour", std::nullopt}, Case{"2026-02-30T09:30:00Z", std::nullopt},
        Case{"2026-13-11T09:30:00Z", std::nullopt}, Case{"2026-00-11T09:30:00Z", std::nullopt},
        Case{"2026-12-11T25:30:00Z", std::nullopt}, Case{"2026-12-11T09:60:00Z", std::nullopt},
        Case{"2026-12-11T09:30:61Z", std::nullopt}, Case{"2026-12-11T09:30:00+24:00", std::nullopt},
        Case{"2026-12-11T09:30:00+01:60", std::nullopt}, Case{"2026-12-11T09:30:00+1", std::nullopt},
        Case{"2026-12-11T09:30:00.Z", std::nullopt}, Case{"2026-12-11T09:30:0Z", std::nullopt},
        Case{"2026-12-11X09:30:00Z", std::nullopt}, Case{"26-12-11T09:30:00Z", std::nullopt},
        Case{"2026-12-11T09:30:00Zulu", std::nullopt}, Case{"2026-12-11T09:30:00 CET", std::nullopt},
        Case{"2026-12-11T09:30:00Z" + std::string(std::size_t{40} * 1024, ' ') + "x", std::nullopt},
        Case{"2026-12-11T09:30:00" + std::string(std::size_t{40} * 1024, '0'), std::nullopt}));

}  // namespace
}  // namespace pushwren::sim::playground
