// The report sheet's layout: where the texts, headings, rows, totals and
// footer land, and the pieces it is made of (comment lines, the totals
// formula, the sheet name rules, escaping, shared strings, widths).
#include "report/report_sheet.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/latin1.h"
#include "report/cell_reference.h"
#include "report/column_width.h"
#include "report/part_stream.h"
#include "report/report_export.h"
#include "report/report_fixture.h"
#include "report/shared_strings.h"
#include "report/workbook_part.h"
#include "support/procedure_call.h"
#include "support/test_support.h"

namespace kex::report {
namespace {

using kex::test::callProcedure;
using namespace kex::literals;

// Two kinds of test share these cases. The first calls the small text, formula, naming and
// measuring functions directly, with no table open. The second declares a work table through the
// registered procedures, writes a real workbook and compares the row numbers in the returned
// layout. There the table must be declared before its texts, because declareSales begins with
// xuse, and it must still be open when the workbook is written.
TEST(ReportPiecesTest, CommentLinesSplitAtEveryLineEndAndAreTrimmed) {
  // "\r\n" counts as one line end, so no empty line comes between uno and dos, while the "\n\n"
  // after tres leaves one.
  EXPECT_EQ(commentLines(" uno \r\ndos\rtres\n\ncuatro "),
            (std::vector<std::string>{"uno", "dos", "tres", "", "cuatro"}));
  EXPECT_EQ(commentLines("solo"), (std::vector<std::string>{"solo"}));
}

TEST(ReportPiecesTest, TotalsFormulaCoversTheDataRowsOfItsColumn) {
  // = subtotal(9, R[3]C:R[5]C) in row 8 of column B, and its average form.
  EXPECT_EQ(totalsFormula('S', 2, 11, 13), "SUBTOTAL(9,B11:B13)");
  // Column 28 is 26 + 2, hence AB. Function 1 of SUBTOTAL averages, 9 sums.
  EXPECT_EQ(totalsFormula('P', 28, 9, 11), "SUBTOTAL(1,AB9:AB11)");
}

TEST(ReportPiecesTest, SheetNamesFollowTheApplicationsRules) {
  // The last name has 31 characters, the longest allowed; the list below ends with one of 32. An
  // apostrophe is refused only at either end.
  for (const char* ok :
       {"Reporte", "a", "Ventas 2025", "ventas'25", "1234567890123456789012345678901"}) {
    EXPECT_TRUE(validSheetName(ok)) << ok;
  }
  for (const char* bad : {"", "c:\\tmp\\x", "a/b", "a?", "a*", "[a]", "a:b", "'a", "a'", "history",
                          "12345678901234567890123456789012"}) {
    EXPECT_FALSE(validSheetName(bad)) << bad;
  }
}

TEST(ReportPiecesTest, ColumnLettersRunToTheLastColumn) {
  // The letters have no zero, so each length starts again at A: 702 = 26 * 26 + 26 is ZZ and 703
  // is AAA.
  const std::pair<int, const char*> cases[] = {{1, "A"},    {26, "Z"},    {27, "AA"},
                                               {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const auto& [n, letters] : cases) EXPECT_EQ(columnLetters(n), letters) << n;
}

TEST(ReportPiecesTest, TextsAreEscapedForXml) {
  const std::pair<std::string, std::string> cases[] = {
      {"a<b&c>\"d\"", "a&lt;b&amp;c&gt;&quot;d&quot;"},
      {std::string("Ñandú"_l1), "Ñandú"},  // Latin-1 in, UTF-8 out
      {"tab\there", "tab\there"},
      {std::string("x\x01y", 3), "x_x0001_y"},  // no control characters in XML 1.0
      {"_x0041_", "_x005F_x0041_"},             // a text that reads as an escape
      {"_x41_ _x", "_x41_ _x"},
      {std::string("_x0041\x12", 7), "_x005F_x0041_x0012_"},  // the control's escape ends it
  };
  for (const auto& [in, out] : cases) {
    // appendEscaped adds to what the string already holds, so each case starts with a new one.
    std::string got;
    appendEscaped(got, in);
    EXPECT_EQ(got, out) << in;
  }
}

TEST(ReportPiecesTest, SharedStringsKeepOneIndexPerText) {
  SharedStrings s;
  // The second round adds the same 5000 texts and must get the old indexes back: size() stays at
  // 5000 while references() counts all 10000 calls.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(s.add("t" + std::to_string(i)), i);
  }
  EXPECT_EQ(s.size(), 5000u);
  EXPECT_EQ(s.references(), 10000u);
  EXPECT_EQ(s.at(4321), "t4321");
  // The empty text is stored like any other and takes the next free index.
  EXPECT_EQ(s.add(""), 5000u);
}

TEST(ReportPiecesTest, NumbersAreMeasuredAsTheirFormatShowsThem) {
  // Lengths are those of the rounded text: -1234.5 shows as -1,234.50, 9 characters, and 0.999 as
  // 1.00. -0.001 rounds to 0.00 and loses its sign, so it takes 4 characters, not 5.
  const struct {
    double value;
    const char* format;
    int length;
  } cases[] = {{-1234.5, "#,##0.00", 9},
               {1234567, "#,##0", 9},
               {1234567, "0", 7},
               {0.999, "#,##0.00", 4},
               {-0.001, "#,##0.00", 4},
               {45839, "dd/mm/yyyy", 10},
               {0.25, "", 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(shownLength(c.value, ShownNumber::of(c.format)), c.length)
        << c.value << " " << c.format;
  }
}

class ReportLayoutTest : public ::testing::Test {
 protected:
  void TearDown() override { callProcedure("xuse"); }
  // Writing leaves the table open, so a test may change a text and build again; the same file is
  // then overwritten.
  ReportLayout build(const std::string& name = "") {
    return writeReportWorkbook(dir_ / "libro.xlsx", name);
  }
  kex::test::TempDir dir_;
};

TEST_F(ReportLayoutTest, RowsOfTheWorkedExamples) {
  // With texts and totals at the top: header 1, title 3, comment 5 and 6, totals 8, headings 10,
  // data 11 to 13, footer 14, with empty rows between the blocks. Totals at the bottom follow the
  // data in row 12, and row 13 stays empty before the footer. A row of 0 means that the sheet has
  // no such part.
  const struct {
    const char* what;
    const char* totals;
    bool texts;
    int heading, totals_row, first, last, footer;
  } cases[] = {
      {"totals at the top", "C", true, 10, 8, 11, 13, 14},
      {"totals at the bottom", "p", true, 8, 12, 9, 11, 14},
      {"no texts, no totals", "", false, 1, 0, 2, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::declareSales(test::threeRows(), Value(c.totals));
    if (c.texts) {
      callProcedure("xheader", {"Cabecera"});
      callProcedure("xtitle", {"Titulo"});
      callProcedure("xcomment", {"primera\r\nsegunda"});
      callProcedure("xfoot", {"Pie"});
    }
    const ReportLayout l = build();
    EXPECT_EQ(l.heading_row, c.heading);
    EXPECT_EQ(l.totals_row, c.totals_row);
    EXPECT_EQ(l.first_data_row, c.first);
    EXPECT_EQ(l.last_data_row, c.last);
    EXPECT_EQ(l.footer_row, c.footer);
    EXPECT_TRUE(l.has_range);
  }
}

TEST_F(ReportLayoutTest, CellCommentBelowTheTextsPushesTheHeadingsDown) {
  test::declareSales(test::threeRows());
  callProcedure("xheader", {"Cabecera"});
  callProcedure("xcommentOnCell", {"a\nb", 6, 3});  // rows 6 and 7
  EXPECT_EQ(build().heading_row, 8);

  // The new comment replaces the one in row 6. Its two lines fit in rows 1 and 2, which the header
  // and its empty row take anyway, so the headings return to row 3.
  callProcedure("xcommentOnCell", {"a\nb", 1, 3});  // beside the header
  EXPECT_EQ(build().heading_row, 3);
}

TEST_F(ReportLayoutTest, EmptyTableHasHeadingsButNoRange) {
  test::declareSales({}, Value("C"));
  const ReportLayout l = build();
  EXPECT_EQ(l.totals_row, 1);
  EXPECT_EQ(l.heading_row, 3);
  // With no data the last data row equals the heading row, one above where the first data row
  // would be.
  EXPECT_EQ(l.last_data_row, 3);
  EXPECT_FALSE(l.has_range);
}

TEST_F(ReportLayoutTest, WithoutAnOpenTableTheExportIsAnError) {
  // xuse closes any table an earlier test left open.
  callProcedure("xuse");
  EXPECT_THROW(build(), kex::Error);
}

}  // namespace
}  // namespace kex::report
