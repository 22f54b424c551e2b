/*
 * Checks the date type from year 1 to 9999, its empty value and the date with time built on it.
 * Fields that name no day and sums past the end give the empty date rather than an error, and the
 * empty date stays empty when days are added.
 */
#include "base/date.h"

#include <gtest/gtest.h>

namespace kex {
namespace {

TEST(Date, CivilRoundTripAcrossTheWholeRange) {
  // Steps of 97 days fall on varying days and months; the loop ends because addDays past
  // 9999-12-31 gives the empty date.
  for (Date d = Date::fromCivil(1, 1, 1); !d.empty(); d = d.addDays(97)) {
    const CivilDate c = d.civil();
    EXPECT_EQ(Date::fromCivil(c.year, c.month, c.day), d) << d.iso();
    EXPECT_EQ(c.year, d.year());
    EXPECT_EQ(c.month, d.month());
    EXPECT_EQ(c.day, d.day());
  }
  const CivilDate none = Date().civil();
  EXPECT_EQ(none.year + none.month + none.day, 0);
  EXPECT_EQ(Date::fromCivil(9999, 12, 31).iso(), "9999-12-31");
  EXPECT_TRUE(Date::fromCivil(9999, 12, 31).addDays(1).empty());
}

TEST(Date, InvalidFieldsGiveTheEmptyDate) {
  struct Case {
    int y, m, d;
  } cases[] = {{2025, 2, 29}, {2025, 4, 31}, {2025, 13, 1}, {2025, 0, 1}, {0, 1, 1}, {10000, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_TRUE(Date::fromCivil(c.y, c.m, c.d).empty()) << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_FALSE(Date::fromCivil(2024, 2, 29).empty());
  EXPECT_FALSE(Date::fromCivil(2000, 2, 29).empty());
  // A century year is a leap year only when 400 divides it: 2000 is one, 1900 is not.
  EXPECT_TRUE(Date::fromCivil(1900, 2, 29).empty());
}

TEST(Date, EmptyDateSortsBelowEveryDate) {
  EXPECT_LT(Date(), Date::fromCivil(1, 1, 1));
  EXPECT_LT(Date::fromCivil(2025, 6, 30), Date::fromCivil(2025, 7, 1));
  EXPECT_TRUE(Date().addDays(5).empty());
}

TEST(Date, WeekdayAndDifferences) {
  EXPECT_EQ(Date::fromCivil(2025, 7, 1).isoWeekday(), 2);  // a Tuesday
  EXPECT_EQ(Date::fromCivil(2025, 7, 1).daysSince(Date::fromCivil(2024, 7, 1)), 365);
  EXPECT_EQ(Date::fromCivil(2024, 3, 1).daysSince(Date::fromCivil(2024, 2, 28)), 2);
}

// The window turns at 40: 39 becomes 2039 and 40 becomes 1940.
TEST(Date, CenturyWindow) {
  EXPECT_EQ(expandTwoDigitYear(25), 2025);
  EXPECT_EQ(expandTwoDigitYear(39), 2039);
  EXPECT_EQ(expandTwoDigitYear(40), 1940);
  EXPECT_EQ(expandTwoDigitYear(99), 1999);
  EXPECT_EQ(expandTwoDigitYear(0), 2000);
}

TEST(DateTime, AddSecondsCrossesDays) {
  const DateTime t(Date::fromCivil(2025, 12, 31), 23, 59, 30);
  EXPECT_EQ(t.addSeconds(45).iso(), "2026-01-01T00:00:15");
  EXPECT_EQ(t.addSeconds(-86400).iso(), "2025-12-30T23:59:30");
  EXPECT_TRUE(DateTime().empty());
}

}  // namespace
}  // namespace kex
