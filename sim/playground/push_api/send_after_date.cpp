/*
 * Parses a send_after time with a forward-only Cursor whose reads either consume what they match
 * or leave the position untouched. This lets readSendAfter try one alternative after another (T or
 * space, Z or UTC or GMT, + or -) without backtracking. Date and time fields are read as
 * fixed-width digit groups. They are range-checked only after the whole text has matched, then
 * turned into Unix seconds through std::chrono's civil calendar.
 */
#include "sim/playground/push_api/send_after_date.h"

#include <chrono>

namespace pushwren::sim::playground {
namespace {

// Walks the text once, from the front; every read either takes what it asks for or leaves the
// position where it was.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return at_ == text_.size(); }

  void skipSpaces() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
  }

  bool take(char c) {
    if (at_ == text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool take(std::string_view word) {
    if (!text_.substr(at_).starts_with(word)) return false;
    at_ += word.size();
    return true;
  }

  // Exactly `count` digits, as a number.
  std::optional<int> digits(int count) {
    // Too few characters left fails before any is read; a non-digit part way also returns before
    // at_ moves, so a failed read consumes nothing.
    if (text_.size() - at_ < static_cast<std::size_t>(count)) return std::nullopt;
    int number = 0;
    for (int i = 0; i < count; ++i) {
      const char c = text_[at_ + static_cast<std::size_t>(i)];
      if (!isDigit(c)) return std::nullopt;
      number = number * 10 + (c - '0');
    }
    at_ += static_cast<std::size_t>(count);
    return number;
  }

  // One digit or more, their value not kept.
  bool skipDigits() {
    const auto start = at_;
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    // False when no digit follows, which lets a lone '.' after the seconds fail the whole time.
    return at_ > start;
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::int64_t> readSendAfter(std::string_view text) {
  Cursor cursor(text);
  cursor.skipSpaces();
  const auto year = cursor.digits(4);
  if (!year || !cursor.take('-')) return std::nullopt;
  const auto month = cursor.digits(2);
  if (!month || !cursor.take('-')) return std::nullopt;
  const auto day = cursor.digits(2);
  // The date and time may be joined by either a T or a single space.
  if (!day || !(cursor.take('T') || cursor.take(' '))) return std::nullopt;
  const auto hour = cursor.digits(2);
  if (!hour || !cursor.take(':')) return std::nullopt;
  const auto minute = cursor.digits(2);
  if (!minute) return std::nullopt;
  int second = 0;
  if (cursor.take(':')) {
    const auto seconds = cursor.digits(2);
    if (!seconds) return std::nullopt;
    second = *seconds;
    if (cursor.take('.') && !cursor.skipDigits()) return std::nullopt;
  }
  cursor.skipSpaces();
  (void)(cursor.take('Z') || cursor.take("UTC") || cursor.take("GMT"));
  cursor.skipSpaces();
  int offset = 0;
  const bool ahead = cursor.take('+');
  if (ahead || cursor.take('-')) {
    const auto offsetHours = cursor.digits(2);
    if (!offsetHours) return std::nullopt;
    (void)cursor.take(':');
    const auto offsetMinutes = cursor.digits(2);
    if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
    // The offset is how far local time is ahead of UTC, so it is subtracted. 09:30 at +01:00 gives
    // offset -3600 and 08:30 UTC, while -05:30 gives +19800.
    offset = (*offsetHours * 3600 + *offsetMinutes * 60) * (ahead ? -1 : 1);
  }
  cursor.skipSpaces();
  // Any trailing text makes the whole time invalid, such as a second zone or a fraction after
  // minutes with no seconds.
  if (!cursor.atEnd()) return std::nullopt;

  using namespace std::chrono;
  // year_month_day is built unchecked; ok() below refuses a month of 13 or a day the month lacks,
  // such as the 31st of April.
  const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  // 60 seconds is a leap second, which a backend may pass on from its clock.
  if (!date.ok() || *hour > 23 || *minute > 59 || second > 60) return std::nullopt;
  // sys_days counts whole days from the epoch. A leap second of 60 lands on the first second of
  // the next minute.
  return sys_days(date).time_since_epoch() / 1s + std::int64_t{*hour} * 3600 + std::int64_t{*minute} * 60 + second +
         offset;
}

}  // namespace pushwren::sim::playground
