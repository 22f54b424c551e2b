#include "values/value_functions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>

#include "runtime/date_text.h"
#include "runtime/environment.h"
#include "support/test_support.h"

namespace kex {
namespace {

Date d(int y, int m, int day) { return Date::fromCivil(y, m, day); }

struct Thing : Object {
  std::string_view className() const override { return "thing"; }
};

TEST(ValueFunctions, KindLetters) {
  EXPECT_EQ(xtype(Value("x")), "C");
  EXPECT_EQ(xtype(Value(1)), "N");
  EXPECT_EQ(xtype(Value(d(2025, 7, 1))), "D");
  EXPECT_EQ(xtype(Value(DateTime())), "T");
  EXPECT_EQ(xtype(Value(true)), "L");
  EXPECT_EQ(xtype(Value(ObjectRef(std::make_shared<Thing>()))), "O");
  EXPECT_EQ(xtype(Value::null()), "X");
  EXPECT_EQ(xtype(Value::undefined()), "U");
  EXPECT_TRUE(xisNull(Value::null()));
  EXPECT_FALSE(xisNull(Value()));
  EXPECT_FALSE(xisNull(Value("")));
}

TEST(ValueFunctions, CastTable) {
  const Date jul1 = d(2025, 7, 1);
  const DateTime jul1_at = DateTime(jul1, 14, 5, 9);
  const auto thing = Value(ObjectRef(std::make_shared<Thing>()));
  struct Case {
    Value from;
    const char* letter;
    Value to;
  } cases[] = {
      // Same kind: unchanged.
      {Value("abc"), "C", Value("abc")},
      {Value(2.5), "N", Value(2.5)},
      {Value(jul1), "D", Value(jul1)},
      {Value(true), "L", Value(true)},
      {thing, "O", thing},
      {Value::null(), "X", Value::null()},
      // The listed conversions.
      {Value(jul1), "C", Value("01/07/25")},
      {Value(Date()), "C", Value("  /  /  ")},
      {Value("01/07/25"), "D", Value(jul1)},
      {Value("31/12/39"), "D", Value(d(2039, 12, 31))},  // the century window
      {Value("01/01/40"), "D", Value(d(1940, 1, 1))},
      {Value("29/02/24"), "D", Value(d(2024, 2, 29))},
      {Value("29/02/25"), "D", Value(Date())},  // no such day
      {Value("no date"), "D", Value(Date())},
      {Value(12.75), "C", Value("13")},
      {Value(-2.5), "C", Value("-3")},
      {Value(-0.4), "C", Value("0")},
      {Value("12abc"), "N", Value(12)},
      {Value("  -3.5e2x"), "N", Value(-350)},
      {Value(".5"), "N", Value(0.5)},
      {Value("abc"), "N", Value(0)},
      {Value("inf"), "N", Value(0)},
      {Value("0x1A"), "N", Value(0)},
      {Value(jul1), "T", Value(DateTime(jul1, 0, 0, 0))},
      {Value(jul1_at), "D", Value(jul1)},
      {Value("01/07/25 14:05:09"), "T", Value(jul1_at)},
      {Value("01/07/25 02:05:09 PM"), "T", Value(jul1_at)},
      {Value("01/07/25"), "T", Value(DateTime(jul1, 0, 0, 0))},
      {Value("01/07/25 25:00"), "T", Value(DateTime())},
      {Value(jul1_at), "C", Value("01/07/25 14:05:09")},
      // Any other pair: the empty value of the kind, null for other letters.
      {Value(true), "C", Value("")},
      {Value(jul1), "N", Value(0)},
      {Value(true), "N", Value(0)},
      {Value(5), "D", Value(Date())},
      {Value(5), "T", Value(DateTime())},
      {Value("T"), "L", Value(false)},
      {Value(5), "X", Value::null()},
      {Value(5), "O", Value::null()},
      {Value(5), "", Value::null()},
      {Value::null(), "C", Value("")},
      {Value::null(), "N", Value(0)},
  };
  for (const auto& c : cases) {
    const Value got = xcast(c.from, c.letter);
    EXPECT_EQ(got, c.to) << c.from.kind() << " to " << c.letter << " gives kind " << got.kind();
  }
  EXPECT_EQ(xcast(Value(12.75), "c"), Value("13"));  // letters in any case
}

// The 12-hour clock at its turns: midnight is 12 AM, noon 12 PM; the text
// of a time reads back as the same time.
TEST(ValueFunctions, TwelveHourClockAtMidnightAndNoon) {
  environment().hours24 = false;
  struct Case {
    int hour, minute;
    const char* text;
  } cases[] = {{0, 0, "01/07/25 12:00:00 AM"},   {0, 59, "01/07/25 12:59:00 AM"},
               {11, 59, "01/07/25 11:59:00 AM"}, {12, 0, "01/07/25 12:00:00 PM"},
               {12, 30, "01/07/25 12:30:00 PM"}, {13, 0, "01/07/25 01:00:00 PM"},
               {23, 59, "01/07/25 11:59:00 PM"}};
  for (const Case& c : cases) {
    const DateTime t(d(2025, 7, 1), c.hour, c.minute, 0);
    EXPECT_EQ(dateTimeText(t), c.text);
    EXPECT_EQ(xcast(Value(c.text), "T"), Value(t)) << c.text;
  }
  for (const char* bad : {"01/07/25 13:00:00 PM", "01/07/25 00:30:00 AM", "01/07/25 12:00 XM"}) {
    EXPECT_EQ(xcast(Value(bad), "T"), Value(DateTime())) << bad;
  }
  environment() = Environment{};
}

// The process in a locale whose decimal point is a comma (as a toolkit sets
// it from the environment), compiled from the system's definitions into a
// folder of its own; the C locale and the caller's LOCPATH come back at the
// end.
class CommaLocale {
 public:
  CommaLocale() {
    if (const char* p = std::getenv("LOCPATH")) old_path_ = p;
    setenv("LOCPATH", dir_.path().c_str(), 1);
    const std::string target = (dir_.path() / "es_UY.UTF-8").string();
    compiled_ = test::runCommand("localedef -i es_UY -f UTF-8 " + target + " 2>&1") == 0 &&
                std::setlocale(LC_ALL, "es_UY.UTF-8") != nullptr;
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, "C");
    if (old_path_) {
      setenv("LOCPATH", old_path_->c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  }
  bool compiled() const { return compiled_; }

 private:
  test::TempDir dir_;
  std::optional<std::string> old_path_;
  bool compiled_ = false;
};

// A number's decimal point is "." whatever the process's locale says.
TEST(ValueFunctions, LeadingNumberReadsThePointInACommaLocale) {
  CommaLocale comma;
  ASSERT_TRUE(comma.compiled()) << "localedef could not build es_UY.UTF-8";
  ASSERT_EQ(std::strtod("0.5", nullptr), 0) << "the locale's decimal point is not a comma";
  EXPECT_EQ(leadingNumber("12.5"), 12.5);
  EXPECT_EQ(leadingNumber(" -2.5e-1x"), -0.25);
  EXPECT_EQ(leadingNumber("12,5"), 12);  // a comma ends the number
  EXPECT_EQ(xcast(Value("1.75"), "N"), Value(1.75));
}

TEST(ValueFunctions, Smaller) {
  EXPECT_EQ(xmin(Value(3), Value(2)), Value(2));
  EXPECT_EQ(xmin(Value(-1), Value(2)), Value(-1));
  EXPECT_EQ(xmin(Value("b"), Value("a")), Value("a"));
  EXPECT_EQ(xmin(Value("abc"), Value("ab")), Value("ab"));
  EXPECT_EQ(xmin(Value(d(2025, 7, 1)), Value(Date())), Value(Date()));  // the empty date is lowest
  EXPECT_EQ(xmin(Value(true), Value(false)), Value(false));
  EXPECT_EQ(xmin(Value(1), Value("a")), Value(1));  // different kinds: the first
}

}  // namespace
}  // namespace kex
