/*
 * Tests the conversion of dates to text and back: dateFromText reads under an order code such as
 * DMY, and dateToText writes under a format number from 0 to 6. Text that is no valid date gives
 * the empty date, which in turn is written as blanks between separators. The century of a
 * two-digit year comes from the process-wide environment, so a test that changes the environment
 * must reset it.
 */
#include "runtime/date_text.h"

#include <gtest/gtest.h>

#include "runtime/environment.h"

namespace kex {
namespace {

Date d(int y, int m, int day) { return Date::fromCivil(y, m, day); }

TEST(DateFromText, ReadsUnderTheOrderCode) {
  // Two-digit years fall between 1940 and 2039: 39 is read as 2039 and 40 as 1940. A code with a 4
  // refuses a two-digit year, while a code without it accepts four digits but not three. Codes may
  // be in lower case, and a doubled separator counts as one.
  struct Case {
    const char* code;
    const char* text;
    Date want;
  } cases[] = {
      {"DMY", "01/07/25", d(2025, 7, 1)},
      {"DMY", "01/07/40", d(1940, 7, 1)},
      {"DMY", "01/07/39", d(2039, 7, 1)},
      {"DMY", "01/07/00", d(2000, 7, 1)},
      {"DMY", "1/7/25", d(2025, 7, 1)},
      {"DMY", " 01-07-25 ", d(2025, 7, 1)},
      {"dmy", "01.07.25", d(2025, 7, 1)},
      {"MDY", "07/01/25", d(2025, 7, 1)},
      {"YMD", "25/07/01", d(2025, 7, 1)},
      {"DMY4", "01/07/2025", d(2025, 7, 1)},
      {"Y4MD", "1925/07/01", d(1925, 7, 1)},
      {"MDY4", "02/29/2024", d(2024, 2, 29)},
      {"DMY", "01/07/2025", d(2025, 7, 1)},  // four digits are taken as written
      {"", "01/07/25", d(2025, 7, 1)},       // the environment's order
      // Not a date: the empty date.
      {"DMY", "", Date()},
      {"DMY", "  /  /  ", Date()},
      {"DMY", "31/04/25", Date()},
      {"DMY", "29/02/25", Date()},
      {"DMY", "01/13/25", Date()},
      {"DMY", "00/07/25", Date()},
      {"MDY", "13/01/25", Date()},
      {"DMY4", "01/07/25", Date()},  // the code asks for four digits
      {"DMY", "01/07/125", Date()},
      {"DMY", "01/07", Date()},
      {"DMY", "01/07/25/1", Date()},
      {"DMY", "001/07/25", Date()},
      {"DMY", "ab/07/25", Date()},
      {"DMY", "01/07/25x", Date()},
      {"DMY", "01//07/25", d(2025, 7, 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dateFromText(c.code, c.text), c.want) << c.code << " " << c.text;
  }
}

TEST(DateFromText, TheCenturyWindowIsTheEnvironments) {
  // With 30 as the limit, 35 lies beyond it and becomes 1935; under the default it is 2035.
  // Assigning a new Environment restores that default for the tests that follow.
  environment().rollover = 30;
  EXPECT_EQ(dateFromText("DMY", "01/07/35"), d(1935, 7, 1));
  environment() = Environment{};
  EXPECT_EQ(dateFromText("DMY", "01/07/35"), d(2035, 7, 1));
}

TEST(DateToText, FormatsZeroToSix) {
  const Date july = d(2025, 7, 1);
  // A year below 1000 shows the padding: 987 is written as "0987" in four digits and "87" in two.
  const Date early = d(987, 3, 4);
  // Formats 0 and 6 give the same text, and no format equals format 2. With a number outside the
  // range the separator is ignored too: 7 with "-" still gives slashes.
  struct Case {
    std::optional<int> format;
    const char* separator;
    const char* july;
    const char* early;
  } cases[] = {
      {std::nullopt, "/", "01/07/25", "04/03/87"},
      {0, "/", "2025/07/01", "0987/03/04"},
      {1, "/", "07/01/25", "03/04/87"},
      {2, "/", "01/07/25", "04/03/87"},
      {3, "/", "07/01/2025", "03/04/0987"},
      {4, "/", "01/07/2025", "04/03/0987"},
      {5, "/", "25/07/01", "87/03/04"},
      {6, "/", "2025/07/01", "0987/03/04"},
      {6, "-", "2025-07-01", "0987-03-04"},
      {4, ".", "01.07.2025", "04.03.0987"},
      {0, "", "2025/07/01", "0987/03/04"},  // an empty separator is "/"
      {0, " - ", "2025 - 07 - 01", "0987 - 03 - 04"},
      {7, "-", "01/07/25", "04/03/87"},  // outside 0 to 6: as without a format
      {-1, "-", "01/07/25", "04/03/87"},
  };
  for (const auto& c : cases) {
    const std::string name = c.format ? std::to_string(*c.format) : "none";
    EXPECT_EQ(dateToText(july, c.format, c.separator), c.july) << name;
    EXPECT_EQ(dateToText(early, c.format, c.separator), c.early) << name;
  }
}

TEST(DateToText, TheEmptyDateIsBlanksInTheShapeOfTheForm) {
  // Blanks replace the digits and the separators stay, so an empty date is as long as a real one:
  // 8 characters here, and 17 with the time.
  EXPECT_EQ(dateToText(Date()), "  /  /  ");
  EXPECT_EQ(dateToText(Date(), 0), "    /  /  ");
  EXPECT_EQ(dateToText(Date(), 4, "-"), "  -  -    ");
  EXPECT_EQ(dateTimeText(DateTime()), "  /  /     :  :  ");
}

TEST(DateText, TheProcessFormsRoundTrip) {
  // The range is exactly the default century window, so two-digit years survive the round trip; a
  // date in 2040 would come back as 1940. Steps of 37 days vary both day and month with fewer than
  // a thousand dates.
  for (Date day = d(1940, 1, 1); day < d(2040, 1, 1); day = day.addDays(37)) {
    EXPECT_EQ(dateFromText("DMY", dateText(day)), day) << day.iso();
    EXPECT_EQ(dateFromText("DMY4", dateToText(day, 4)), day) << day.iso();
    EXPECT_EQ(dateFromText("MDY", dateToText(day, 1)), day) << day.iso();
    // The 4 may follow the whole code, as here, or the Y, as in "Y4MD".
    EXPECT_EQ(dateFromText("YMD4", dateToText(day, 0)), day) << day.iso();
  }
  // Midnight on a real date is written as zeros, unlike the blanks of an empty DateTime.
  EXPECT_EQ(dateTimeText(DateTime(d(2025, 7, 1), 0, 0, 0)), "01/07/25 00:00:00");
  EXPECT_EQ(dateTimeText(DateTime(d(2025, 12, 31), 23, 59, 59)), "31/12/25 23:59:59");
}

}  // namespace
}  // namespace kex
