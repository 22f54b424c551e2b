/*
 * Exercises a grid of values with rows and columns counted from 1, its variant that searches by
 * prefix, and the script procedures that forward to both. Writing past the last row enlarges the
 * grid in steps, while tope separately keeps the highest row used, which is where a search without
 * a limit stops. Cells of an Array that were not written hold logical false. A failing Array
 * operation shows its report in a message box and throws it as a ReportedError, so the fixture
 * records the boxes and compares the two.
 */
#include "values/array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/error.h"
#include "runtime/error_handler.h"
#include "runtime/registry.h"
#include "runtime/scripted_fixture.h"
#include "support/procedure_call.h"
#include "values/kex_array.h"

namespace kex::util {
namespace {

using test::callProcedure;

// Array failures show in a message box: a scripted user interface records them.
class ArrayTest : public test::ScriptedUiTest {
 protected:
  // The report of the failure that `op` raises, checking that it also showed
  // in one message box titled "KEX".
  template <class F>
  std::string failure(F op) {
    // Taken before the operation runs, so the helper can be used several times in one test and
    // still demand exactly one new box.
    const std::size_t shown = ui().messages().size();
    try {
      op();
    } catch (const ReportedError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kOther);
      EXPECT_EQ(ui().messages().size(), shown + 1);
      // The expectation above does not stop the helper, and back() on an empty list would be
      // undefined.
      if (ui().messages().size() == shown + 1) {
        EXPECT_EQ(ui().messages().back().box.title, "KEX");
        EXPECT_EQ(ui().messages().back().box.text, e.what());
      }
      return e.what();
    }
    // Reached only when nothing was thrown; an exception of another type passes through and fails
    // the test by itself.
    ADD_FAILURE() << "no failure";
    return "";
  }
};

TEST_F(ArrayTest, EmptySizeMakesOneByOne) {
  for (const auto& a : {makeArray(), makeArray(0, 0), makeArray(Value(), 0)}) {
    EXPECT_EQ(a->rows(), 1);
    EXPECT_EQ(a->columns(), 1);
    EXPECT_EQ(a->tope(), 0);
    // The number of rows added at a time when the grid has to grow.
    EXPECT_EQ(a->step(), 10);
    EXPECT_EQ(a->get(1, 1), Value(false));
  }
  const auto a = makeArray(3, 2);
  EXPECT_EQ(a->rows(), 3);
  EXPECT_EQ(a->columns(), 2);
}

TEST_F(ArrayTest, WritingBeyondTheEndGrowsInWholeStepsAtOnce) {
  const auto a = makeArray(1, 2);
  a->set(1, 1, "first");
  // Row 25 needs three steps of ten: 1 + 30 = 31 rows. tope becomes the row written, not the size.
  a->set(25, 2, "v");
  EXPECT_EQ(a->rows(), 31);
  EXPECT_EQ(a->tope(), 25);
  EXPECT_EQ(a->get(1, 1), Value("first"));
  EXPECT_EQ(a->get(25, 2), Value("v"));
  for (long r = 2; r <= 24; ++r) EXPECT_EQ(a->get(r, 2), Value(false)) << r;
  a->set(3, 1, 1);  // a lower row leaves tope alone
  EXPECT_EQ(a->tope(), 25);
  // checksize() raises tope to the row asked for even when the grid is already large enough.
  a->checksize(31);  // within the grid: no growth
  EXPECT_EQ(a->rows(), 31);
  EXPECT_EQ(a->tope(), 31);
  // One row past the end adds a whole step, 31 + 10 = 41.
  a->checksize(32);
  EXPECT_EQ(a->rows(), 41);
}

TEST_F(ArrayTest, AssignFillsUpToNineteenColumns) {
  const auto four = makeArray(1, 4);
  four->set(3, 2, "old");
  const Value one[] = {Value("a")};
  four->assign(3, one);
  // The values go in from column 1, and the columns left over are overwritten with false, so the
  // old text in column 2 is gone.
  EXPECT_EQ(four->get(3, 1), Value("a"));
  for (long c = 2; c <= 4; ++c) EXPECT_EQ(four->get(3, c), Value(false));

  const auto wide = makeArray(1, 25);
  // Wide enough to show both sides of the limit: columns 2 to 19 are reset, 20 to 25 are not
  // touched.
  for (long c = 1; c <= 25; ++c) wide->set(3, c, "keep");
  wide->assign(3, one);
  EXPECT_EQ(wide->get(3, 1), Value("a"));
  EXPECT_EQ(wide->get(3, 19), Value(false));
  EXPECT_EQ(wide->get(3, 20), Value("keep"));
  EXPECT_EQ(wide->get(3, 25), Value("keep"));
  EXPECT_EQ(wide->tope(), 3);
}

TEST_F(ArrayTest, FindComparesTextsExactly) {
  const auto a = makeArray(1, 2);
  a->set(1, 1, "ABC");
  a->set(2, 1, "AB  ");
  a->set(3, 1, "AB");
  a->set(1, 2, 5);
  a->set(2, 2, 7);
  a->set(3, 2, 7);
  // Row 2 is found before row 3, although only row 3 holds exactly these characters.
  EXPECT_EQ(a->find("AB"), 2);     // not "ABC", yes "AB" + blanks
  EXPECT_EQ(a->find("AB   "), 2);  // trailing blanks of the searched text too
  EXPECT_EQ(a->find("ABC"), 1);
  EXPECT_EQ(a->find("X"), 0);
  EXPECT_EQ(a->find(7, 2), 2);     // the first of two equal cells
  // With a limit of 1 only the first row is scanned, and the match is in row 2.
  EXPECT_EQ(a->find(7, 2, 1), 0);  // limit below the match
  EXPECT_EQ(a->find("AB", 1, 0), 0);
  // Null is equal to no cell, and searching for it is not a failure.
  EXPECT_EQ(a->find(Value::null()), 0);
}

TEST_F(ArrayTest, KexArrayFindsByPrefix) {
  const auto k = makeKexArray(3, 1);
  // The first cell starts as an empty text, unlike the others, which start as false.
  EXPECT_EQ(k->get(1, 1), Value(""));
  EXPECT_EQ(k->get(2, 1), Value(false));
  k->set(1, 1, "XYZ");
  k->set(2, 1, "ABC");
  k->set(3, 1, "AB");
  // Row 2 starts with the searched text and comes first; the exact match in row 3 is not
  // preferred.
  EXPECT_EQ(k->find("AB"), 2);
  EXPECT_EQ(k->find(""), 1);  // an empty text matches the first row scanned
  // The searched text must be the shorter one: ABC does not begin with ABCD.
  EXPECT_EQ(k->find("ABCD"), 0);
}

TEST_F(ArrayTest, KexArrayFailsWithTheMessageAlone) {
  const auto k = makeKexArray(2, 1);
  try {
    k->get(3, 1);
    FAIL() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kArgument);
    // The whole text is compared, so no dimensions, parameters or dump may follow the message, and
    // the check below shows that no box appears either.
    EXPECT_EQ(std::string(e.what()), kSubscriptOutOfRange);
  }
  EXPECT_TRUE(ui().messages().empty());
}

TEST_F(ArrayTest, SortOrdersWholeRows) {
  const auto a = makeArray(4, 2);
  const char* keys[] = {"b", "B", "a", "C"};
  for (long r = 1; r <= 4; ++r) {
    a->set(r, 1, keys[r - 1]);
    // Holds the original row number, so that after a sort it tells where each row came from.
    a->set(r, 2, r);
  }
  a->sort(1, 0);  // a row count of 0 does nothing
  EXPECT_EQ(a->get(1, 1), Value("b"));

  // The keys b, B, a, C become B, C, a, b, which are the original rows 2, 4, 3 and 1.
  a->sort(1);  // byte codes: upper case before lower case
  const char* ascending[] = {"B", "C", "a", "b"};
  const double rows_of[] = {2, 4, 3, 1};
  for (long r = 1; r <= 4; ++r) {
    EXPECT_EQ(a->get(r, 1), Value(ascending[r - 1]));
    EXPECT_EQ(a->get(r, 2), Value(rows_of[r - 1])) << "the row moves whole";
  }
  // The third argument turns the order round: the row numbers come out as 4, 3, 2, 1.
  a->sort(2, 4, 1);
  for (long r = 1; r <= 4; ++r) EXPECT_EQ(a->get(r, 2), Value(5 - r));
  // Of 4, 3, 2, 1 only the first two change places, which leaves 3, 4, 2, 1.
  a->sort(2, 2);  // only the first two rows
  EXPECT_EQ(a->get(1, 2), Value(3));
  EXPECT_EQ(a->get(2, 2), Value(4));
  EXPECT_EQ(a->get(3, 2), Value(2));
}

TEST_F(ArrayTest, SortOfAllRowsKeepsUnwrittenRowsAfterTheData) {
  const auto a = makeArray(1, 1);
  a->set(1, 1, "m");
  a->set(2, 1, "c");
  a->set(3, 1, "x");  // rows 4 to 11 hold logical false
  // An empty order sorts upwards and 1 sorts downwards. False cells must stay last both ways, so
  // they cannot simply take part in the comparison.
  for (const Value& order : {Value(), Value(1)}) {
    a->sort(1, Value(), order);
    for (long r = 4; r <= 11; ++r) EXPECT_EQ(a->get(r, 1), Value(false));
  }
  // The second pass of the loop was the descending one, so the rows now read x, m, c.
  EXPECT_EQ(a->get(1, 1), Value("x"));
  EXPECT_EQ(a->get(3, 1), Value("c"));
}

TEST_F(ArrayTest, CloneCopiesCellsAndSharesObjects) {
  const auto a = makeArray(8, 2);
  const Value inner = xarray(1, 1);
  a->set(7, 1, "x");
  a->set(2, 2, inner);
  ASSERT_EQ(a->tope(), 7);
  const auto b = a->clone();
  // The cells are copied but tope is not: the clone starts at 0 although its row 7 holds data.
  EXPECT_EQ(b->tope(), 0);
  EXPECT_EQ(b->rows(), 8);
  EXPECT_EQ(b->columns(), 2);
  EXPECT_EQ(b->get(7, 1), Value("x"));
  b->set(7, 1, "changed");
  EXPECT_EQ(a->get(7, 1), Value("x"));
  EXPECT_EQ(b->get(2, 2).object(), inner.object());  // the same object, not a copy
  // Changes the inner array through the first handle; the outer one sees it because its cell
  // refers to the same object.
  inner.as<Array>()->set(1, 1, 42);
  EXPECT_EQ(a->get(2, 2).as<Array>()->get(1, 1), Value(42));
}

TEST_F(ArrayTest, AddtoAddsNumbersAndJoinsTexts) {
  const auto a = makeArray(2, 2);
  a->set(1, 1, 1.5);
  a->addto(1, 1, 2);
  EXPECT_EQ(a->get(1, 1), Value(3.5));
  a->set(1, 2, "ab");
  a->addto(1, 2, "cd");
  EXPECT_EQ(a->get(1, 2), Value("abcd"));
  // Cells of the grid itself as the values, while the grid grows.
  a->set(11, 2, a->cell(1, 2));
  EXPECT_EQ(a->get(11, 2), Value("abcd"));
  // Cells are stored row by row, so the first two are row 1: 3.5 and abcd. Row 30 makes the grid
  // grow again while they are being read.
  a->assign(30, std::span(a->grid().cells).first(2));
  EXPECT_EQ(a->get(30, 1), Value(3.5));
  EXPECT_EQ(a->get(30, 2), Value("abcd"));
  const std::string report = failure([&] { a->addto(2, 1, 1); });  // cell holds false
  // Only the first line gives the reason; dimensions, parameters and dump come after it.
  EXPECT_EQ(report.substr(0, report.find('\n')), kKindMismatch);
}

TEST_F(ArrayTest, CprowInscolDelcolCopy) {
  const auto a = makeArray(2, 3);
  for (long c = 1; c <= 3; ++c) a->set(1, c, c * 10);
  // Copying to a row past the end grows the grid, here by one step from 2 to 12 rows, and moves
  // tope.
  a->cprow(1, 12);
  EXPECT_EQ(a->rows(), 12);
  EXPECT_EQ(a->tope(), 12);
  EXPECT_EQ(a->get(12, 3), Value(30));

  // Row 1 goes from 10, 20, 30 to 10, false, 20, 30.
  a->inscol(2);
  ASSERT_EQ(a->columns(), 4);
  EXPECT_EQ(a->get(1, 1), Value(10));
  EXPECT_EQ(a->get(1, 2), Value(false));
  EXPECT_EQ(a->get(1, 3), Value(20));
  EXPECT_EQ(a->get(12, 4), Value(30));
  a->inscol(5);  // after the last column
  EXPECT_EQ(a->columns(), 5);
  // Row 1 is 10, false, 20, 30, false by now. Without its first column it is false, 20, 30, false,
  // so the next call removes the false at the end.
  a->delcol(1);
  a->delcol(4);
  ASSERT_EQ(a->columns(), 3);
  EXPECT_EQ(a->get(1, 1), Value(false));
  EXPECT_EQ(a->get(1, 2), Value(20));
  EXPECT_EQ(a->get(12, 3), Value(30));

  const auto b = makeArray(1, 1);
  b->set(1, 1, "t");
  // Takes over the cells and the size of the other grid but leaves tope alone, which is why it is
  // still 1 below.
  b->copy(a->grid());
  EXPECT_EQ(b->rows(), 12);
  EXPECT_EQ(b->columns(), 3);
  EXPECT_EQ(b->tope(), 1);
  EXPECT_EQ(b->get(12, 3), Value(30));
}

TEST_F(ArrayTest, DumpShowsTheFirstTenRows) {
  const auto a = makeArray(2, 3);
  a->set(1, 1, "x");
  a->set(1, 2, 2.5);
  a->set(1, 3, xarray());
  a->set(2, 1, Date::fromCivil(2025, 7, 1));
  a->set(2, 2, true);
  a->set(2, 3, Value::null());
  // Rows carry a number of two digits, dates are written day first with a short year, and a nested
  // array is shown only as an object.
  EXPECT_EQ(a->dump(), "01: x; 2.5; object; \n02: 01/07/25; .T.; .NULL.; \n");
  a->set(12, 1, "last");
  const std::string dump = a->dump();
  EXPECT_NE(dump.find("\n10: .F.; .F.; .F.; \n"), std::string::npos);
  // Row 12 holds data and the grid has 12 rows, but the dump still stops after the tenth.
  EXPECT_EQ(dump.find("11: "), std::string::npos);
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 10);
}

TEST_F(ArrayTest, FailureReportNamesDimensionsParametersAndDump) {
  const auto a = makeArray(1, 2);
  // Grows the grid to 31 rows, the size that the expected report and the limits in the table below
  // refer to.
  a->set(25, 2, "v");
  a->set(1, 1, "a");
  std::string expected(kSubscriptOutOfRange);
  expected +=
      "\n\nArray dimensions: 31 x 2\nArray parameters: fila = 40 columna = 1\n\nArray dump:\n";
  expected += a->dump();
  EXPECT_EQ(failure([&] { a->get(40, 1); }), expected);

  const struct {
    const char* what;
    std::function<void()> op;
    std::string message;
    // What must follow the parameters label. A row given as text is left out, and the limits given
    // to find and sort are not listed, so those cases show the column alone.
    std::string parameters;
  } cases[] = {
      {"row 0", [&] { a->get(0, 1); }, std::string(kSubscriptOutOfRange), " fila = 0 columna = 1"},
      {"column beyond", [&] { a->set(2, 3, 1); }, std::string(kSubscriptOutOfRange),
       " fila = 2 columna = 3"},
      {"text row", [&] { a->get("x", 1); }, std::string(kKindMismatch), " columna = 1"},
      {"find over another kind", [&] { a->find(5); }, std::string(kKindMismatch), ""},
      {"find beyond the grid", [&] { a->find("a", 1, 32); }, std::string(kSubscriptOutOfRange),
       " columna = 1"},
      {"sort beyond the grid", [&] { a->sort(1, 40); }, std::string(kSubscriptOutOfRange),
       " columna = 1"},
      {"no such column", [&] { a->delcol(3); }, std::string(kSubscriptOutOfRange), " columna = 3"},
      {"too large", [&] { a->set(1e12, 1, 1); }, std::string(kArrayTooLarge),
       " fila = 1000000000000"},
  };
  for (const auto& c : cases) {
    const std::string report = failure(c.op);
    // Compares the reason in the first line only; the parameters are looked for separately.
    EXPECT_EQ(report.substr(0, report.find('\n')), c.message) << c.what;
    EXPECT_NE(report.find("\nArray parameters:" + c.parameters + "\n"), std::string::npos)
        << c.what << "\n"
        << report;
  }
  EXPECT_EQ(a->rows(), 31) << "a failed growth leaves the grid as it was";
}

TEST_F(ArrayTest, ErrorHandlerShowsTheReportOnce) {
  const auto a = makeArray(2, 2);
  // The report was already shown when it was thrown, so the handler must pass it on without
  // opening a second box.
  EXPECT_THROW(withErrorHandler([&] { a->get(3, 1); }), ReportedError);
  ASSERT_EQ(ui().messages().size(), 1u);
  // The search runs from the end, so finding the dimensions right after the reason also shows that
  // the report is not wrapped in another one.
  EXPECT_EQ(ui().messages()[0].box.text.rfind("\n\nArray dimensions: 2 x 2\n"),
            std::string(kSubscriptOutOfRange).size());
}

TEST_F(ArrayTest, ProceduresForwardToTheObject) {
  const Value a = callProcedure("xarray", {3, 2});
  callProcedure("xset", {a, 1, 1, "x"});
  callProcedure("xset", {a, 1, 2, 5});
  // Written in capitals on purpose: procedure names are found whatever their case.
  callProcedure("XASSIGN", {a, 2, "y", 7});
  EXPECT_EQ(callProcedure("xget", {a, 1, 1}), Value("x"));
  EXPECT_EQ(callProcedure("xget", {a, 2}), Value("y"));  // column left out is 1
  EXPECT_EQ(callProcedure("xfind", {a, 7, 2}), Value(2));
  EXPECT_EQ(callProcedure("xtope", {a}), Value(2));
  // Lowering tope erases nothing. The text x is still in row 1, but a search without a limit now
  // scans no rows.
  callProcedure("xatope", {a, 0});
  EXPECT_EQ(callProcedure("xfind", {a, "x"}), Value(0));  // limit not given: tope
  const Value b = callProcedure("xclone", {a});
  EXPECT_EQ(callProcedure("xget", {b, 2, 2}), Value(7));
  callProcedure("xaddto", {b, 2, 2, 1});
  EXPECT_EQ(callProcedure("xget", {b, 2, 2}), Value(8));
  // The clone went from 7 to 8 while the array it was made from keeps its 7.
  EXPECT_EQ(callProcedure("xget", {a, 2, 2}), Value(7));
  EXPECT_THROW(callProcedure("xset", {Value("not an array"), 1, 1, 1}), Error);
  const Value k = callProcedure("xkexarray", {2, 1});
  callProcedure("xset", {k, 2, 1, "ABC"});
  // The same procedure follows the rule of the object it is given: AB finds ABC here, which an
  // ordinary array would not match.
  EXPECT_EQ(callProcedure("xfind", {k, "AB"}), Value(2));
}

// xatope stores what it is given without a check, but as a whole number:
// a count no grid could hold, or no number at all, must not be undefined.
TEST_F(ArrayTest, XatopeStoresAnyNumberAsAWholeCount) {
  const Value a = callProcedure("xarray", {3, 2});
  // Fractions are cut towards zero, so 7.9 gives 7 and -2.5 gives -2. Huge values are held at 2 to
  // the power 53 with their sign, the range in which a double holds each whole number exactly, and
  // not a number becomes 0.
  const struct {
    double stored;
    double tope;
  } cases[] = {
      {7.9, 7},          {-2.5, -2}, {1e300, 9007199254740992.0}, {-1e300, -9007199254740992.0},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    callProcedure("xatope", {a, c.stored});
    EXPECT_EQ(callProcedure("xtope", {a}), Value(c.tope)) << c.stored;
  }
  EXPECT_EQ(callProcedure("xfind", {a, "x"}), Value(0));  // a tope below 1 scans nothing
}

}  // namespace
}  // namespace kex::util
