/*
 * Converts between calendar fields and a serial day count on which 0001-01-01 is 0, and does date
 * arithmetic on that count. The Date factories and addDays() turn whatever falls outside years 1
 * to 9999 into the empty date, so the conversions behind them work on valid days. DateTime carries
 * whole days out of its seconds and leaves the range check to Date.
 */
#include "base/date.h"

#include <cstdio>

#include "base/iso_date.h"

namespace kex {
namespace {

// Days from 0001-01-01 to the given civil date, after H. Hinnant's
// days_from_civil (public-domain algorithm on the 400-year cycle).
std::int32_t serialFromCivil(int y, int m, int d) {
  // Years are counted from 1 March, which puts the leap day last; January and February belong to
  // the year before.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Day of the March-based year, from 0. 0001-01-01 is month 10 of year 0: (153 * 10 + 2) / 5 =
  // 306, and 306 - 719468 + 719162 gives serial 0.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is 0000-03-01 .. 1970-01-01; 719162 is 0001-01-01 .. 1970-01-01.
  return era * 146097 + doe - 719468 + 719162;
}

CivilDate civilFromSerial(std::int32_t serial) {
  const std::int64_t z = std::int64_t{serial} - 719162 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<int>(z - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  // Months 10 and 11 of the March-based year are January and February, for which the year below
  // goes up by one again.
  const int m = mp + (mp < 10 ? 3 : -9);
  const auto y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return {y, m, d};
}

constexpr std::int32_t kMaxSerial = 3652058;  // 9999-12-31

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

int expandTwoDigitYear(int yy, int base_century, int rollover) {
  return yy < rollover ? (base_century + 1) * 100 + yy : base_century * 100 + yy;
}

Date Date::fromCivil(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month)) {
    return Date();
  }
  return Date(serialFromCivil(year, month, day));
}

Date Date::fromSerial(std::int32_t days) {
  // The empty date's own serial is negative, so it comes back as the empty date.
  if (days < 0 || days > kMaxSerial) return Date();
  return Date(days);
}

CivilDate Date::civil() const { return empty() ? CivilDate{} : civilFromSerial(serial_); }
int Date::year() const { return civil().year; }
int Date::month() const { return civil().month; }
int Date::day() const { return civil().day; }

int Date::isoWeekday() const {
  // 0001-01-01 was a Monday.
  return empty() ? 0 : static_cast<int>(serial_ % 7) + 1;
}

Date Date::addDays(std::int64_t days) const {
  if (empty()) return *this;
  const std::int64_t s = std::int64_t{serial_} + days;
  if (s < 0 || s > kMaxSerial) return Date();
  return Date(static_cast<std::int32_t>(s));
}

// Digits are filled from the right, which pads with zeros: year 7 becomes 0007.
char* writeIsoDate(const CivilDate& date, char* out) {
  auto put = [](char* at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
  };
  put(out, date.year, 4);
  out[4] = '-';
  put(out + 5, date.month, 2);
  out[7] = '-';
  put(out + 8, date.day, 2);
  return out + 10;
}

std::string Date::iso() const {
  if (empty()) return {};
  char text[10];
  writeIsoDate(civilFromSerial(serial_), text);
  return std::string(text, sizeof text);
}

// An empty date drops the time, so that all empty values compare equal.
DateTime::DateTime(Date date, int hour, int minute, int second)
    : date_(date), seconds_(date.empty() ? 0 : hour * 3600 + minute * 60 + second) {}

DateTime DateTime::addSeconds(std::int64_t seconds) const {
  if (empty()) return *this;
  std::int64_t total = std::int64_t{seconds_} + seconds;
  std::int64_t days = total / 86400;
  total %= 86400;
  // Division truncates towards zero, so a negative remainder borrows a day: 00:00:10 less 20
  // seconds is -10, which becomes 86390, or 23:59:50 of the day before.
  if (total < 0) {
    total += 86400;
    --days;
  }
  const auto s = static_cast<int>(total);
  return DateTime(date_.addDays(days), s / 3600, s / 60 % 60, s % 60);
}

std::string DateTime::iso() const {
  if (empty()) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", hour(), minute(), second());
  return date_.iso() + buf;
}

}  // namespace kex
