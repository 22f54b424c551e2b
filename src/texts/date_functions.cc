#include "texts/date_functions.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "runtime/date_text.h"
#include "runtime/environment.h"

namespace kex {
namespace {

// The days part when the start's day of the month is later than the end's:
// from the start's day in the month before the end's month (or that month's
// last day, when it is shorter) to the end.
int daysAcrossMonthEnd(int start_day, Date end) {
  int y = end.year(), m = end.month() - 1;
  if (m == 0) {
    m = 12;
    --y;
  }
  const int last = daysInMonth(y, m);
  const int anchor = start_day < last ? start_day : last;
  return last - anchor + end.day();
}

// The fields of a date or time written under a printf format of "%d"s.
template <class... Fields>
std::string formatFields(const char* format, Fields... fields) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, static_cast<int>(fields)...);
  return buf;
}

}  // namespace

std::optional<YearsMonthsDays> xaammdd(Date start, Date end) {
  if (start.empty() || end.empty() || start > end) return std::nullopt;
  const int y1 = start.year(), m1 = start.month(), d1 = start.day();
  const int y2 = end.year(), m2 = end.month(), d2 = end.day();
  YearsMonthsDays r;
  if (m1 <= m2 && d1 <= d2) {
    r = {y2 - y1, m2 - m1, d2 - d1};
  } else if (m1 <= m2) {
    r = {y2 - y1 - (m1 == m2 ? 1 : 0), (m2 - m1 - 1 + 12) % 12, daysAcrossMonthEnd(d1, end)};
  } else if (d1 > d2) {
    r = {y2 - y1 - 1, m2 - m1 + 11, daysAcrossMonthEnd(d1, end)};
  } else {
    r = {y2 - y1 - 1, m2 - m1 + 12, d2 - d1};
  }
  return r;
}

int xdifanios(Date start, Date end) {
  const auto r = xaammdd(start, end);
  return r ? r->years : 0;
}
int xdifmeses(Date start, Date end) {
  const auto r = xaammdd(start, end);
  return r ? r->months : 0;
}
int xdifdias(Date start, Date end) {
  const auto r = xaammdd(start, end);
  return r ? r->days : 0;
}

std::string dtosx(Date date) {
  return formatFields("%4d-%02d-%02d", date.year(), date.month(), date.day());
}

std::string ttocx(DateTime date_time) {
  if (date_time.empty()) return {};
  std::tm tm{};
  tm.tm_year = date_time.date().year() - 1900;
  tm.tm_mon = date_time.date().month() - 1;
  tm.tm_mday = date_time.date().day();
  tm.tm_hour = date_time.hour();
  tm.tm_min = date_time.minute();
  tm.tm_wday = date_time.date().isoWeekday() % 7;
  const char* format = environment().hours24 ? "%x %H:%M" : "%x %I:%M %p";
  char buf[128];
  std::size_t n = 0;
  // The user's short date form; a locale that is not installed falls back
  // to the C locale's.
  if (locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0))) {
    n = strftime_l(buf, sizeof buf, format, &tm, loc);
    freelocale(loc);
  } else {
    n = std::strftime(buf, sizeof buf, format, &tm);
  }
  return std::string(buf, n);
}

std::string xdtoc(Date date, int flag) {
  if (flag != 1) return dateText(date);
  if (date.empty()) return {};
  return formatFields("%04d%02d%02d", date.year(), date.month(), date.day());
}

std::string xttoc(DateTime t) {
  if (t.empty()) return {};
  const Date d = t.date();
  return formatFields("%02d%02d%02d%02d%02d%02d", d.year() % 100, d.month(), d.day(), t.hour(),
                      t.minute(), t.second());
}

long standardTimeBias() {
  tzset();  // pick up a TZ changed since the last call
  return timezone;
}

std::string isoDateString(DateTime local, long bias_seconds_west) {
  const Date d = local.date();
  std::string out = formatFields("%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(), d.day(),
                                 local.hour(), local.minute(), local.second());
  const char sign = bias_seconds_west > 0 ? '-' : '+';
  const long minutes = (bias_seconds_west < 0 ? -bias_seconds_west : bias_seconds_west) / 60;
  out += sign;
  out += formatFields("%02d:%02d", minutes / 60, minutes % 60);
  return out;
}

std::string isoDateString() {
  // The bias first: its tzset picks up the zone that the local time is read in.
  const long bias = standardTimeBias();
  return isoDateString(platform::localNow(), bias);
}

}  // namespace kex
