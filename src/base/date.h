// Calendar dates and date-times of the suite.
//
// A Date is a day of the proleptic Gregorian calendar from 0001-01-01 to
// 9999-12-31, or the empty date. The empty date stands for "no date given"
// and, as the end of a period, for an open end; it sorts below every date.
// A DateTime is a Date plus a time of day to the second; its empty form has
// the empty date.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace kex {

// The calendar fields of a date.
struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

class Date {
 public:
  constexpr Date() = default;  // the empty date

  // The date of the given civil fields, or the empty date when they name no
  // day of years 1 to 9999 (month 13, 31 April, 29 February of a common year).
  static Date fromCivil(int year, int month, int day);
  // Days since 0001-01-01 (that day is 0); no check beyond the range.
  static Date fromSerial(std::int32_t days_since_0001);

  bool empty() const { return serial_ == kEmpty; }
  // Year, month and day in one computation; all 0 for the empty date.
  CivilDate civil() const;
  int year() const;
  int month() const;
  int day() const;
  // 1 Monday ... 7 Sunday (ISO 8601).
  int isoWeekday() const;
  std::int32_t serial() const { return serial_; }

  // Moves by whole days; the empty date stays empty.
  Date addDays(std::int64_t days) const;
  // Days from other to this (this - other); both must be non-empty.
  std::int64_t daysSince(Date other) const { return std::int64_t{serial_} - other.serial_; }

  // "YYYY-MM-DD"; the empty date gives "".
  std::string iso() const;

  friend constexpr auto operator<=>(Date, Date) = default;

 private:
  static constexpr std::int32_t kEmpty = INT32_MIN;
  explicit constexpr Date(std::int32_t serial) : serial_(serial) {}
  std::int32_t serial_ = kEmpty;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// The two-digit year window of the environment: a year below `rollover`
// belongs to the century after `base_century`, otherwise to `base_century`
// itself. The suite runs with (19, 40): 39 is 2039, 40 is 1940.
int expandTwoDigitYear(int yy, int base_century = 19, int rollover = 40);

class DateTime {
 public:
  constexpr DateTime() = default;  // empty
  DateTime(Date date, int hour, int minute, int second);

  bool empty() const { return date_.empty(); }
  Date date() const { return date_; }
  int hour() const { return seconds_ / 3600; }
  int minute() const { return seconds_ / 60 % 60; }
  int second() const { return seconds_ % 60; }
  int secondsOfDay() const { return seconds_; }

  DateTime addSeconds(std::int64_t seconds) const;

  // "YYYY-MM-DDThh:mm:ss"; empty gives "".
  std::string iso() const;

  friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;

 private:
  Date date_;
  std::int32_t seconds_ = 0;
};

}  // namespace kex
