// Date differences and the text forms of dates and date-times that the
// suite writes into files and messages.
#pragma once

#include <optional>
#include <string>

#include "base/date.h"

namespace kex {

struct YearsMonthsDays {
  int years = 0;
  int months = 0;
  int days = 0;
};

// The difference from `start` to `end` in years, months and days; none
// when start is after end or either date is empty.
//
// When the start's day of the month is later than the end's, the days part
// counts from the start's day in the month before the end's month up to the
// end: 15 March to 10 June is 2 months and 26 days (16 to 31 May, then 10).
// A start day that month does not have is taken as its last day, so
// 31 January to 1 March 2025 is 1 month and 1 day (28 February to 1 March).
std::optional<YearsMonthsDays> xaammdd(Date start, Date end);
// The years, months or days part of that difference; 0 when there is none.
int xdifanios(Date start, Date end);
int xdifmeses(Date start, Date end);
int xdifdias(Date start, Date end);

// "YYYY-MM-DD" with the year right-aligned in four characters; the empty
// date gives "   0-00-00".
std::string dtosx(Date date);
// The date in the operating system's short date format (the LC_TIME
// locale's %x), a blank, and the time as hours and minutes on the process's
// clock (24-hour, or 12-hour with AM/PM); the empty date-time gives "".
std::string ttocx(DateTime date_time);
// Flag 1: "YYYYMMDD" ("" for the empty date); otherwise the process date
// form.
std::string xdtoc(Date date, int flag);
// "YYMMDDHHMMSS"; the empty date-time gives "".
std::string xttoc(DateTime date_time);

// The local zone's offset from UTC in standard time (daylight saving not
// applied), in seconds west of UTC: 10800 for Montevideo, -3600 for Madrid.
long standardTimeBias();
// The moment as "YYYY-MM-DDTHH:MM:SS" followed by the zone's standard-time
// offset: "-03:00" west of UTC, "+01:00" east of it, "+00:00" at UTC,
// minutes kept where the offset is not whole hours ("-03:30").
std::string isoDateString(DateTime local, long bias_seconds_west);
// The current local moment with the local zone's standard-time offset.
std::string isoDateString();

}  // namespace kex
