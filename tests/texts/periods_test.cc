/*
 * Checks the arithmetic on periods of days: cutting a period into weeks, numbering weekdays from a
 * chosen first day, finding the common part of two periods, and counting the days that several
 * periods share with a frame. Both ends of a period belong to it, so a single day is a period of
 * length 1. An empty date stands for an open end in the common part and in the counter, but gives
 * no weeks at all.
 */
#include "texts/periods.h"

#include <gtest/gtest.h>

#include <vector>

namespace kex {
namespace {

Date d(int y, int m, int day) { return Date::fromCivil(y, m, day); }
Date jul(int day) { return d(2025, 7, day); }

TEST(Periods, WeeksNeverCrossWeekOrMonthEnds) {
  constexpr int kSunday = 1, kMonday = 2;
  // 30 July 2025 is a Wednesday. Its week is cut after the 31st by the month end, and the rest, 1
  // to 3 August, ends on Sunday and forms a piece of its own.
  EXPECT_EQ(weeksOfPeriod(jul(30), d(2025, 8, 15), kMonday),
            (std::vector<Period>{{jul(30), jul(31)},
                                 {d(2025, 8, 1), d(2025, 8, 3)},
                                 {d(2025, 8, 4), d(2025, 8, 10)},
                                 {d(2025, 8, 11), d(2025, 8, 15)}}));
  // With Sunday as first day the weeks end on Saturday, and 5 July is the first one.
  EXPECT_EQ(weeksOfPeriod(jul(1), jul(31), kSunday), (std::vector<Period>{{jul(1), jul(5)},
                                                                          {jul(6), jul(12)},
                                                                          {jul(13), jul(19)},
                                                                          {jul(20), jul(26)},
                                                                          {jul(27), jul(31)}}));
  EXPECT_EQ(weeksOfPeriod(jul(9), jul(9), kMonday), (std::vector<Period>{{jul(9), jul(9)}}));
  // February of a leap year, and a week that crosses the year end.
  EXPECT_EQ(
      weeksOfPeriod(d(2024, 2, 26), d(2024, 3, 2), kMonday),
      (std::vector<Period>{{d(2024, 2, 26), d(2024, 2, 29)}, {d(2024, 3, 1), d(2024, 3, 2)}}));
  EXPECT_EQ(
      weeksOfPeriod(d(2025, 12, 29), d(2026, 1, 4), kMonday),
      (std::vector<Period>{{d(2025, 12, 29), d(2025, 12, 31)}, {d(2026, 1, 1), d(2026, 1, 4)}}));
  EXPECT_TRUE(weeksOfPeriod(jul(10), jul(9), kMonday).empty());
  EXPECT_TRUE(weeksOfPeriod(Date(), jul(9), kMonday).empty());
  EXPECT_EQ(weeksOfPeriod(d(9999, 12, 30), d(9999, 12, 31), 0).size(), 1u);
}

// Weekdays count from Sunday as 1, so Wednesday is 4. Counting from Saturday (7) it is the fifth
// day: Saturday, Sunday, Monday, Tuesday, Wednesday.
TEST(Periods, DayOfWeekFromChosenFirstDay) {
  const Date wednesday = jul(30);
  EXPECT_EQ(dayOfWeek(wednesday, 1), 4);
  EXPECT_EQ(dayOfWeek(wednesday, 2), 3);
  EXPECT_EQ(dayOfWeek(wednesday, 4), 1);
  EXPECT_EQ(dayOfWeek(wednesday, 7), 5);
  EXPECT_EQ(dayOfWeek(wednesday, 0), 4);  // default: Sunday
}

// The common part takes the later start and the earlier end, and an empty date gives way to the
// other period's date. When both ends are open there is nothing to close the result, so it is
// empty.
TEST(Periods, CommonPartWithOpenEnds) {
  struct Case {
    Date s1, e1, s2, e2;
    Period common;
  } cases[] = {
      {jul(1), jul(31), jul(15), Date(), {jul(15), jul(31)}},
      {jul(1), Date(), jul(15), Date(), {}},
      {jul(1), jul(10), jul(11), jul(20), {}},
      {jul(1), jul(10), jul(10), jul(20), {jul(10), jul(10)}},
      {Date(), jul(10), jul(5), jul(20), {jul(5), jul(10)}},
      {jul(5), jul(20), Date(), jul(10), {jul(5), jul(10)}},
      {Date(), Date(), jul(5), jul(20), {jul(5), jul(20)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(periodoEnPeriodo(c.s1, c.e1, c.s2, c.e2), c.common)
        << c.s1.iso() << ".." << c.e1.iso() << " / " << c.s2.iso() << ".." << c.e2.iso();
  }
}

TEST(Periods, DayCounter) {
  DiasEnPeriodo counter;
  counter.init(jul(1), jul(31), false);
  // Only the part inside July counts: 1 to 5 July.
  EXPECT_EQ(counter.addPeriodo(d(2025, 6, 25), jul(5)), 5);
  // 3 to 10 July is 8 days, of which the 3rd, 4th and 5th were counted before.
  EXPECT_EQ(counter.addPeriodo(jul(3), jul(10)), 5);
  EXPECT_EQ(counter.getDias(), 10);
  EXPECT_EQ(counter.addPeriodo(d(2025, 8, 1), d(2025, 8, 9)), 0);  // outside July
  EXPECT_EQ(counter.addPeriodo(jul(4), jul(6)), 0);                // already counted
  // Periods are stored after being cut to the frame, so the first starts on 1 July, not 25 June.
  // The two that added no days are not in the list.
  EXPECT_EQ(counter.periodos(),
            (std::vector<Period>{{jul(1), jul(5)}, {jul(3), jul(10)}}));  // stored whole
  // Overlapping stored periods are taken off once: 11 and 12 are new.
  EXPECT_EQ(counter.addPeriodo(jul(1), jul(12)), 2);
  EXPECT_EQ(counter.getDias(), 12);

  DiasEnPeriodo summing;
  summing.init(jul(1), jul(31), true);
  summing.addPeriodo(d(2025, 6, 25), jul(5));
  summing.addPeriodo(jul(3), jul(10));
  EXPECT_EQ(summing.getDias(), 13);
  // When days are simply summed, no earlier period has to be looked up, so none is stored.
  EXPECT_TRUE(summing.periodos().empty());

  DiasEnPeriodo open;
  open.init(Date(), jul(31), false);  // no start: fully open, the end is ignored
  EXPECT_TRUE(open.hfch().empty());
  EXPECT_EQ(open.addPeriodo(jul(1), Date()), 0);
  // 31 days of July and 31 of August: had the end given to init applied, only 31 would count.
  EXPECT_EQ(open.addPeriodo(jul(1), d(2025, 8, 31)), 62);
  EXPECT_EQ(open.addPeriodo(jul(20), jul(10)), 0);  // start after end
}

}  // namespace
}  // namespace kex
