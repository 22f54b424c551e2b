// The period, date and value-kind procedures as kex reaches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/registry.h"
#include "support/procedure_call.h"
#include "texts/periods.h"
#include "values/array.h"

namespace kex {
namespace {

using test::callProcedure;

Date d(int y, int m, int day) { return Date::fromCivil(y, m, day); }

TEST(DateValueProcedures, WeeksComeBackAsAnArray) {
  // Only three arguments go in. The procedure adds its results behind them: the array at index 3
  // and the number of pieces at index 4.
  Args args({Value(d(2025, 7, 30)), Value(d(2025, 8, 15)), Value(2)});
  Registry::global().call("semanasPeriodo", args);
  EXPECT_EQ(args[4], Value(4));
  const auto weeks = args[3].as<util::Array>();
  ASSERT_TRUE(weeks);
  // Each row is one piece, with its first day in column 1 and its last day in column 2.
  EXPECT_EQ(weeks->columns(), 2);
  EXPECT_EQ(weeks->tope(), 4);
  EXPECT_EQ(weeks->get(Value(1), Value(1)), Value(d(2025, 7, 30)));
  EXPECT_EQ(weeks->get(Value(1), Value(2)), Value(d(2025, 7, 31)));
  EXPECT_EQ(weeks->get(Value(4), Value(1)), Value(d(2025, 8, 11)));
  EXPECT_EQ(weeks->get(Value(4), Value(2)), Value(d(2025, 8, 15)));

  // A whole year grows the array past its 10 rows in steps of 10: 2024
  // has 53 Mondays, and 9 months begin on another day, so 62 pieces.
  Args year({Value(d(2024, 1, 1)), Value(d(2024, 12, 31)), Value(2)});
  Registry::global().call("semanasPeriodo", year);
  const auto pieces = year[3].as<util::Array>();
  ASSERT_TRUE(pieces);
  EXPECT_EQ(year[4], Value(62));
  EXPECT_EQ(pieces->tope(), 62);
  // rows() is the space set aside and tope() the part in use: 62 pieces need seven steps of 10.
  EXPECT_EQ(pieces->rows(), 70);
  EXPECT_EQ(pieces->get(Value(5), Value(2)), Value(d(2024, 1, 31)));  // January's five weeks
  EXPECT_EQ(pieces->get(Value(6), Value(1)), Value(d(2024, 2, 1)));
  EXPECT_EQ(pieces->get(Value(year[4].number()), Value(2)), Value(d(2024, 12, 31)));

  // A period that runs backwards gives no pieces, but the array is still made with its first 10
  // rows, so a caller finds an array at index 3 here too.
  Args none({Value(d(2025, 8, 15)), Value(d(2025, 7, 30)), Value(2)});
  Registry::global().call("semanasPeriodo", none);
  EXPECT_EQ(none[4], Value(0));
  ASSERT_TRUE(none[3].as<util::Array>());
  EXPECT_EQ(none[3].as<util::Array>()->rows(), 10);
}

TEST(DateValueProcedures, PeriodsAndCounter) {
  // The empty fourth date leaves the second period open at its end, so the common part runs from
  // 15 July to the end of the first period.
  Args args({Value(d(2025, 7, 1)), Value(d(2025, 7, 31)), Value(d(2025, 7, 15)), Value(Date())});
  Registry::global().call("periodoEnPeriodo", args);
  EXPECT_EQ(args[4], Value(d(2025, 7, 15)));
  EXPECT_EQ(args[5], Value(d(2025, 7, 31)));

  // The counter keeps its state between calls although it is passed by value, because the copies
  // refer to one object. Without a third argument each day counts once: 1 to 5 July gives 5, and 3
  // to 10 July adds only the 6th to the 10th.
  const Value counter =
      callProcedure("diasEnPeriodo", {Value(d(2025, 7, 1)), Value(d(2025, 7, 31))});
  callProcedure("agregarPeriodo", {counter, Value(d(2025, 6, 25)), Value(d(2025, 7, 5))});
  callProcedure("agregarPeriodo", {counter, Value(d(2025, 7, 3)), Value(d(2025, 7, 10))});
  EXPECT_EQ(callProcedure("diasPeriodo", {counter}), Value(10));
  const Value summing =
      callProcedure("diasEnPeriodo", {Value(d(2025, 7, 1)), Value(d(2025, 7, 31)), Value(true)});
  callProcedure("agregarPeriodo", {summing, Value(d(2025, 6, 25)), Value(d(2025, 7, 5))});
  callProcedure("agregarPeriodo", {summing, Value(d(2025, 7, 3)), Value(d(2025, 7, 10))});
  // With the third argument true, shared days count again: 5 days plus the 8 from 3 to 10 July.
  EXPECT_EQ(callProcedure("diasPeriodo", {summing}), Value(13));
  // A value that is no counter gives 0 instead of an error.
  EXPECT_EQ(callProcedure("diasPeriodo", {Value("no counter")}), Value(0));
}

TEST(DateValueProcedures, DifferencesLeaveResultsAloneBackwards) {
  Args args({Value(d(2020, 3, 15)), Value(d(2025, 6, 20))});
  Registry::global().call("xaammdd", args);
  EXPECT_EQ(args[2], Value(5));
  EXPECT_EQ(args[3], Value(3));
  EXPECT_EQ(args[4], Value(5));
  // The three texts are markers: a span that runs backwards must leave the by-reference results as
  // they were, not set them to 0.
  Args back({Value(d(2025, 6, 20)), Value(d(2020, 3, 15)), Value("y"), Value("m"), Value("d")});
  Registry::global().call("xaammdd", back);
  EXPECT_EQ(back[2], Value("y"));
  EXPECT_EQ(back[4], Value("d"));
  EXPECT_EQ(callProcedure("xdifmeses", {Value(d(2020, 3, 15)), Value(d(2025, 6, 20))}), Value(3));
  // As a function, the same backwards span has to return something, and that is 0.
  EXPECT_EQ(callProcedure("xdifdias", {Value(d(2025, 6, 20)), Value(d(2020, 3, 15))}), Value(0));
}

TEST(DateValueProcedures, TextFormsAndKinds) {
  EXPECT_EQ(callProcedure("dtosx", {Value(Date())}), Value("   0-00-00"));
  EXPECT_EQ(callProcedure("xdtoc", {Value(d(2025, 7, 1)), Value(1)}), Value("20250701"));
  EXPECT_EQ(callProcedure("xttoc", {Value(DateTime(d(2025, 7, 1), 14, 5, 9))}),
            Value("250701140509"));
  // The text depends on the clock, so only its length is checked: 19 characters of date and time
  // plus 6 of offset.
  EXPECT_EQ(callProcedure("Iso_DateString", {}).text().size(), 25u);
  EXPECT_EQ(callProcedure("xtype", {Value(1)}), Value("N"));
  EXPECT_EQ(callProcedure("xtype", {}), Value("U"));                    // left out
  EXPECT_EQ(callProcedure("xtype", {Value::undefined()}), Value("U"));  // written "_"
  // Null is a kind of its own, X, and differs from a value that was never given, which is U.
  EXPECT_EQ(callProcedure("xtype", {Value::null()}), Value("X"));
  EXPECT_EQ(callProcedure("xisNull", {Value::null()}), Value(true));
  // The leading digits make the number and the rest is dropped.
  EXPECT_EQ(callProcedure("xcast", {Value("12abc"), Value("N")}), Value(12));
  // A logical has no text form here, so the cast gives an empty text, not "true" or "1".
  EXPECT_EQ(callProcedure("xcast", {Value(true), Value("C")}), Value(""));
  EXPECT_EQ(callProcedure("xcast", {Value(5), Value("X")}), Value::null());
  EXPECT_EQ(callProcedure("xmin", {Value(3), Value(2)}), Value(2));
}

}  // namespace
}  // namespace kex
