/*
 * Checks the date helpers: the split of a span into years, months and days, the fixed text forms,
 * the short date of the system locale, and the ISO moment with its zone offset. Expected values
 * are written out by hand, in tables or as literals, so a failure names the input that broke. The
 * locale and zone tests change state shared by the whole process, so they put LC_ALL and TZ back,
 * and reset environment(), before they end.
 */
#include "texts/date_functions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

#include "runtime/environment.h"

namespace kex {
namespace {

Date d(int y, int m, int day) { return Date::fromCivil(y, m, day); }

// Days are what remains after the whole months. From 20 June 2024 to 10 June 2025, eleven months
// reach 20 May, 11 more days reach 31 May, and 10 more make 21.
TEST(DateFunctions, YearsMonthsDays) {
  struct Case {
    Date start, end;
    int years, months, days;
  } cases[] = {
      {d(2020, 3, 15), d(2025, 6, 20), 5, 3, 5},
      {d(2025, 3, 15), d(2025, 6, 10), 0, 2, 26},   // 16 days to 31 May, then 10
      {d(2024, 6, 20), d(2025, 6, 10), 0, 11, 21},  // same month, earlier day
      {d(2024, 11, 20), d(2025, 2, 10), 0, 2, 21},  // 20 Nov..31 Jan is 11, then 10
      {d(2024, 11, 10), d(2025, 2, 20), 0, 3, 10},
      {d(2025, 7, 1), d(2025, 7, 1), 0, 0, 0},
      {d(2000, 2, 29), d(2024, 2, 29), 24, 0, 0},
      {d(2024, 12, 31), d(2025, 1, 1), 0, 0, 1},
      // A start day the month before the end's lacks counts as its last day.
      {d(2025, 1, 31), d(2025, 3, 1), 0, 1, 1},
      {d(2024, 1, 31), d(2024, 3, 1), 0, 1, 1},  // 29 Feb 2024 to 1 Mar
      {d(2025, 3, 31), d(2025, 5, 1), 0, 1, 1},  // 30 April to 1 May
  };
  for (const auto& c : cases) {
    const auto r = xaammdd(c.start, c.end);
    // This has to be an ASSERT: the lines below dereference r, which must not happen when there is
    // no result.
    ASSERT_TRUE(r) << c.start.iso();
    EXPECT_EQ(r->years, c.years) << c.start.iso() << " " << c.end.iso();
    EXPECT_EQ(r->months, c.months) << c.start.iso() << " " << c.end.iso();
    EXPECT_EQ(r->days, c.days) << c.start.iso() << " " << c.end.iso();
    // The single functions return parts of the same split, not totals: for 15 March 2020 to 20
    // June 2025 xdifmeses gives 3, not 63.
    EXPECT_EQ(xdifanios(c.start, c.end), c.years);
    EXPECT_EQ(xdifmeses(c.start, c.end), c.months);
    EXPECT_EQ(xdifdias(c.start, c.end), c.days);
  }
}

TEST(DateFunctions, NoDifferenceBackwardsOrWithoutDates) {
  EXPECT_FALSE(xaammdd(d(2025, 6, 20), d(2020, 3, 15)));
  EXPECT_FALSE(xaammdd(Date(), d(2020, 3, 15)));
  EXPECT_FALSE(xaammdd(d(2020, 3, 15), Date()));
  // The single functions return a plain 0 here, the same as for two equal dates, so only xaammdd
  // tells the cases apart.
  EXPECT_EQ(xdifanios(d(2025, 6, 20), d(2020, 3, 15)), 0);
  EXPECT_EQ(xdifmeses(d(2025, 6, 20), d(2020, 3, 15)), 0);
  EXPECT_EQ(xdifdias(d(2025, 6, 20), d(2020, 3, 15)), 0);
}

TEST(DateFunctions, TextForms) {
  EXPECT_EQ(dtosx(d(2025, 7, 1)), "2025-07-01");
  // The year is padded to four places with blanks, not zeros, so the text stays ten characters
  // long.
  EXPECT_EQ(dtosx(d(999, 12, 31)), " 999-12-31");
  EXPECT_EQ(dtosx(Date()), "   0-00-00");
  EXPECT_EQ(xdtoc(d(2025, 7, 1), 1), "20250701");
  EXPECT_EQ(xdtoc(Date(), 1), "");
  EXPECT_EQ(xdtoc(d(2025, 7, 1), 0), "01/07/25");
  EXPECT_EQ(xdtoc(d(1999, 12, 31), 2), "31/12/99");
  const DateTime t(d(2025, 7, 1), 14, 5, 9);
  EXPECT_EQ(xttoc(t), "250701140509");
  EXPECT_EQ(xttoc(DateTime(d(2009, 1, 2), 3, 4, 5)), "090102030405");
  EXPECT_EQ(xttoc(DateTime()), "");
}

TEST(DateFunctions, ShortDateOfTheSystemLocale) {
  const char* saved = std::getenv("LC_ALL");
  // The text is copied because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string restore = saved ? saved : "";
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(ttocx(DateTime(d(2025, 7, 1), 14, 5, 9)), "07/01/25 14:05");  // C locale: %m/%d/%y
  EXPECT_EQ(ttocx(DateTime()), "");
  environment().hours24 = false;
  EXPECT_EQ(ttocx(DateTime(d(2025, 7, 1), 14, 5, 9)), "07/01/25 02:05 PM");
  environment() = Environment{};
  saved ? setenv("LC_ALL", restore.c_str(), 1) : unsetenv("LC_ALL");
}

TEST(DateFunctions, IsoMomentWithStandardOffset) {
  const DateTime t(d(2025, 7, 1), 14, 5, 9);
  // The bias is in seconds and is what must be added to local time to reach UTC, so its sign is
  // the reverse of the suffix: 10800 gives -03:00.
  EXPECT_EQ(isoDateString(t, 180 * 60), "2025-07-01T14:05:09-03:00");
  EXPECT_EQ(isoDateString(t, 0), "2025-07-01T14:05:09+00:00");
  EXPECT_EQ(isoDateString(t, -60 * 60), "2025-07-01T14:05:09+01:00");
  EXPECT_EQ(isoDateString(t, 210 * 60), "2025-07-01T14:05:09-03:30");
  EXPECT_EQ(isoDateString(t, 600 * 60), "2025-07-01T14:05:09-10:00");
}

// The offset comes from the zone the process runs in, in standard time:
// Madrid writes +01:00 in summer as in winter.
TEST(DateFunctions, IsoMomentFollowsTheLocalZone) {
  const char* saved = std::getenv("TZ");
  const std::string restore = saved ? saved : "";
  struct Zone {
    const char* tz;
    long bias;
    const char* suffix;
  } zones[] = {
      {"America/Montevideo", 10800, "-03:00"},
      {"UTC", 0, "+00:00"},
      {"Europe/Madrid", -3600, "+01:00"},
      {"America/St_Johns", 12600, "-03:30"},
  };
  const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[-+]\d\d:\d\d)");
  for (const auto& z : zones) {
    setenv("TZ", z.tz, 1);
    // No tzset() comes between setenv and this call, so standardTimeBias() has to pick up the new
    // TZ by itself.
    EXPECT_EQ(standardTimeBias(), z.bias) << z.tz;
    const std::string now = isoDateString();
    EXPECT_TRUE(std::regex_match(now, shape)) << now;
    // Date, T and time take 19 characters, so the offset starts at index 19.
    EXPECT_EQ(now.substr(19), z.suffix) << z.tz;
  }
  saved ? setenv("TZ", restore.c_str(), 1) : unsetenv("TZ");
  // Makes the C library read TZ again; otherwise it could keep the last zone of the table for
  // later tests.
  tzset();
}

}  // namespace
}  // namespace kex
