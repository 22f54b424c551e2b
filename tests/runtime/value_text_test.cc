#include "runtime/value_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/environment.h"
#include "values/array.h"

namespace kex {
namespace {

std::string printed(const Value& v) { return valueText(v, ValueTextForm::kPrinted); }

TEST(PrintedText, EachKind) {
  const struct {
    Value value;
    std::string text;
  } cases[] = {
      {Value("ab "), "ab "},
      {Value(3), "3"},
      {Value(12.5), "12.5"},
      {Value(-0.25), "-0.25"},
      {Value(0.1), "0.1"},
      {Value(-0.0), "0"},
      {Value(1e20), "100000000000000000000"},
      {Value(1e-7), "0.0000001"},
      {Value(Date::fromCivil(2025, 7, 1)), "01/07/25"},
      {Value(Date::fromCivil(1999, 12, 31)), "31/12/99"},
      {Value(Date()), "  /  /  "},
      {Value(DateTime(Date::fromCivil(2024, 2, 29), 14, 5, 9)), "29/02/24 14:05:09"},
      {Value(true), ".T."},
      {Value(false), ".F."},
      {Value::null(), ".NULL."},
      {util::xarray(), "(array)"},
  };
  for (const auto& c : cases) EXPECT_EQ(printed(c.value), c.text) << c.text;
}

// A date is shown in the form the process reads and writes dates in, so a
// dump or a printed value follows the environment's order and year digits.
TEST(PrintedText, DatesInTheProcessDateForm) {
  struct RestoreEnvironment {
    ~RestoreEnvironment() { environment() = Environment{}; }
  } restore;
  const Date july_first = Date::fromCivil(2025, 7, 1);
  environment().four_digit_year = true;
  EXPECT_EQ(printed(Value(july_first)), "01/07/2025");
  EXPECT_EQ(printed(Value(DateTime(july_first, 14, 5, 9))), "01/07/2025 14:05:09");
  environment().date_order = DateOrder::kYearMonthDay;
  environment().hours24 = false;  // the printed time stays on the 24-hour clock
  EXPECT_EQ(printed(Value(july_first)), "2025/07/01");
  EXPECT_EQ(printed(Value(DateTime(july_first, 14, 5, 9))), "2025/07/01 14:05:09");
}

// The kinds whose status-line text is not the printed one (the status line
// trims the trailing blanks of what it shows; the final message box does not).
TEST(StatusLineText, NumbersDateTimesAndObjectsDifferFromThePrinted) {
  const struct {
    Value value;
    std::string printed;
    std::string status;
  } cases[] = {
      {Value(12.5), "12.5", "     12.50"},
      {Value(std::nan("")), "NaN", "       NaN"},
      {Value(DateTime()), "  /  /  ", "  /  /     :  :  "},
      {util::xarray(), "(array)", "(Object)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printed(c.value), c.printed) << c.printed;
    EXPECT_EQ(valueText(c.value, ValueTextForm::kStatusLine), c.status) << c.printed;
  }
}

}  // namespace
}  // namespace kex
