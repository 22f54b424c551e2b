// Report workbooks read back by programs we did not write: openpyxl for the
// structure (fonts, fills, borders, number formats, panes, names, filter),
// LibreOffice and Gnumeric for the values against sums the test makes
// itself; LibreOffice also computes the totals formulas from the cells alone.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include "report/cell_workbook.h"
#include "report/report_export.h"
#include "report/report_fixture.h"
#include "report/spreadsheet_app.h"
#include "report/workbook_description.h"
#include "report/workbook_part.h"
#include "support/procedure_call.h"
#include "support/sheet_reader.h"
#include "support/test_support.h"

namespace kex::report {
namespace {

using kex::test::callProcedure;
using kex::test::entry;
namespace fs = std::filesystem;

// A copy of the workbook whose formula cells keep no result, so that
// LibreOffice, which shows a stored result as it is, computes them itself;
// `removed` is how many results were taken out.
fs::path withoutStoredResults(const fs::path& file, int& removed) {
  const fs::path copy = file.parent_path() / ("sin-resultados-" + file.filename().string());
  const fs::path script = file.parent_path() / "sin_resultados.py";
  std::ofstream(script) << R"(import re, sys, zipfile
src = zipfile.ZipFile(sys.argv[1])
dst = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)
removed = 0
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename.startswith('xl/worksheets/'):
        data = re.sub(rb'(<c [^>]*?) t="e"(><f>)', rb'\1\2', data)
        data, n = re.subn(rb'(</f>)<v>[^<]*</v>', rb'\1', data)
        removed += n
    dst.writestr(item, data)
dst.close()
print(removed)
)";
  std::string out;
  removed = kex::test::runCommand("/usr/bin/python3 '" + script.string() + "' '" + file.string() +
                                      "' '" + copy.string() + "'",
                                  &out) == 0
                ? std::atoi(out.c_str())
                : -1;
  return copy;
}

class ReportConformanceTest : public ::testing::Test {
 protected:
  void TearDown() override { callProcedure("xuse"); }
  fs::path build(const std::string& sheet_name = "Reporte") {
    const fs::path file = dir_ / "libro.xlsx";
    writeReportWorkbook(file, sheet_name);
    return file;
  }
  void declareWorkedExample(const char* totals) {
    test::declareSales(test::threeRows(), Value(totals));
    callProcedure("xheader", {"Cabecera"});
    callProcedure("xtitle", {"Titulo"});
    callProcedure("xcomment", {"primera\r\nsegunda"});
    callProcedure("xfoot", {"Pie"});
  }
  kex::test::TempDir dir_;  // The report folder lies in a temporary folder of the test's own, never
  // in the /tmp that the other test processes share.
  const kex::test::EnvSetTo tmpdir_{"TMPDIR", dir_.path().string()};
};

// The worked example with the totals at the top, as the readers show it
// (the totals as the file stores them: neither recalculates on opening).
TEST_F(ReportConformanceTest, WorkedExampleWithTotalsAtTheTop) {
  KEX_REQUIRE_READER("libreoffice");
  KEX_REQUIRE_READER("gnumeric");
  declareWorkedExample("C");
  const fs::path file = build();
  const double sum = 10.5 + 1000 - 2.25, average = (3 + 5 + 7) / 3.0;
  char totals[80];
  std::snprintf(totals, sizeof totals, ",n:%g,n:%g,", sum, average);
  const std::string expected = std::string("s:Cabecera,,,\n,,,\ns:Titulo,,,\n,,,\n") +
                               "s:primera,,,\ns:segunda,,,\n,,,\n" + totals + "\n,,,\n" +
                               "s:NOMBRE,s:IMPORTE,s:CANT,s:FECHA\n" +
                               "s:uno,n:10.5,n:3,d:2025-07-01\n" + "s:dos,n:1000,n:5,\n" +
                               "s:tres,n:-2.25,n:7,d:1999-12-31\n" + "s:Pie,,,\n";
  EXPECT_EQ(kex::test::readSheet(file, "libreoffice"), expected);
  EXPECT_EQ(kex::test::readSheet(file, "gnumeric"), expected);
}

TEST_F(ReportConformanceTest, WorkedExampleWithTotalsAtTheBottom) {
  KEX_REQUIRE_READER("libreoffice");
  declareWorkedExample("P");
  const auto rows = kex::test::readSheetRows(build(), "libreoffice");
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[7][0], "s:NOMBRE");
  EXPECT_EQ(rows[10][0], "s:tres");
  EXPECT_EQ(rows[11][1], "n:1008.25");
  EXPECT_EQ(rows[11][2], "n:5");
  EXPECT_EQ(rows[12], (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(rows[13][0], "s:Pie");
}

// The totals row as a reader of stored values sees it (openpyxl with
// data_only) and as LibreOffice computes it from the cells alone, at the top and at the
// bottom: sums (amounts that drift in a running double), averages, a letter
// other than S and P (a sum), dates averaged over the rows that hold one,
// and empty groups (texts summed, a column of empty dates averaged).
TEST_F(ReportConformanceTest, TotalsCarryTheirValuesForReadersThatDoNotRecalculate) {
  KEX_REQUIRE_READER("openpyxl");
  KEX_REQUIRE_READER("libreoffice");
  struct Case {
    const char* column;
    const char* type;
    const char* operation;
    const char* total;  // the total as both readers show it
  };
  const Case cases[] = {
      {"nombre", "C", "S", "n:0"},    {"importe", "N", "S", "n:1235.2"},
      {"cant", "N", "p", "n:4.4"},    {"otro", "N", "x", "n:-3"},
      {"fecha", "D", "P", "n:45840"}, {"vacia", "D", "P", "e:#DIV/0!"},
  };
  const std::vector<Value> rows[] = {
      {"uno", 0.1, 3, 1, Date::fromCivil(2025, 7, 1), Date()},
      {"dos", 0.2, 5, -2, Date(), Date()},
      {"tres", 0.3, 8, 0, Date::fromCivil(2025, 7, 3), Date()},
      {"cuatro", 1234.5, 2, -1, Date(), Date()},
      {"cinco", 0.1, 4, -1, Date(), Date()},
  };
  for (const char* position : {"C", "P"}) {
    SCOPED_TRACE(position);
    callProcedure("xuse");
    callProcedure("xbegin", {Value(), Value(position)});
    for (const Case& c : cases) {
      callProcedure("xnewatt",
                    {c.column, c.type, 12, std::string(c.type) == "N" ? 2 : 0, c.operation});
    }
    callProcedure("xend");
    for (const auto& row : rows) {
      callProcedure("xappe");
      for (std::size_t i = 0; i < row.size(); ++i) {
        callProcedure("xreplace", {cases[i].column, row[i]});
      }
    }
    const fs::path file = build();
    const auto stored = kex::test::readSheetRows(file, "openpyxl");
    int removed = 0;
    const auto recomputed =
        kex::test::readSheetRows(withoutStoredResults(file, removed), "libreoffice");
    EXPECT_EQ(removed, static_cast<int>(std::size(cases)));
    const std::size_t totals = std::string(position) == "C" ? 0 : 6;
    ASSERT_GT(stored.size(), totals);
    ASSERT_EQ(stored[totals].size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(stored[totals][i], cases[i].total) << cases[i].column;
    }
    EXPECT_EQ(stored, recomputed);
  }
}

// What openpyxl sees of the formatting: fonts of the texts, the black
// headings with their lines, the data cells' alignment and formats, the
// medium line under the last row, the totals formulas, panes, the name and
// the filter.
TEST_F(ReportConformanceTest, FormattingAsOpenpyxlSeesIt) {
  KEX_REQUIRE_READER("openpyxl");
  declareWorkedExample("C");
  callProcedure("xnewatt", {"x", "C", 1});  // a description beyond the table is ignored
  const fs::path file = build();
  const auto d = kex::test::describeWorkbook(file);
  ASSERT_EQ(d.count("error"), 0u) << entry(d, "error");
  // The totals row: white on black, formulas over the data rows.
  EXPECT_EQ(kex::test::formulaCell(file, "Reporte", "A8"), "None|General|true|FFFFFFFF|FF000000");
  EXPECT_EQ(kex::test::formulaCell(file, "Reporte", "B8"),
            "=SUBTOTAL(9,B11:B13)|#,##0.00|true|FFFFFFFF|FF000000");
  EXPECT_EQ(kex::test::formulaCell(file, "Reporte", "C8"),
            "=SUBTOTAL(1,C11:C13)|0|true|FFFFFFFF|FF000000");
  const std::pair<const char*, const char*> expected[] = {
      {"order", "Reporte"},
      {"Reporte.cells.A1.font.size", "10.0"},
      {"Reporte.cells.A1.font.bold", "false"},
      {"Reporte.cells.A1.font.name", "Arial"},
      {"Reporte.cells.A3.font.size", "11.0"},
      {"Reporte.cells.A3.font.bold", "true"},
      {"Reporte.cells.A5.font.size", "9.0"},
      {"Reporte.cells.A6.value", "segunda"},
      {"Reporte.cells.A10.value", "NOMBRE"},
      {"Reporte.cells.D10.font.bold", "true"},
      {"Reporte.cells.D10.font.color", "FFFFFFFF"},
      {"Reporte.cells.D10.fill.type", "solid"},
      {"Reporte.cells.D10.fill.fg", "FF000000"},
      {"Reporte.cells.D10.border.top", "medium"},
      {"Reporte.cells.D10.border.bottom", "thin"},
      {"Reporte.cells.A11.align", "left"},
      {"Reporte.cells.B11.align", "right"},
      {"Reporte.cells.B11.number_format", "#,##0.00"},
      {"Reporte.cells.C11.number_format", "0"},
      {"Reporte.cells.D11.number_format", "dd/mm/yyyy"},
      {"Reporte.cells.D11.align", "left"},
      {"Reporte.cells.A13.border.bottom", "medium"},
      {"Reporte.cells.D13.border.bottom", "medium"},
      {"Reporte.cells.A14.value", "Pie"},
      {"Reporte.freeze_panes", "A11"},
      {"Reporte.auto_filter", "A10:D13"},
      {"names.rango_tabla", "'Reporte'!$A$10:$D$13"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(entry(d, key), value) << key;
  // Widths fitted to the range only: the long texts above do not widen A.
  EXPECT_LT(std::stod(entry(d, "Reporte.col_widths.A")), 10.0);
  EXPECT_GT(std::stod(entry(d, "Reporte.col_widths.B")), 8.0);
}

TEST_F(ReportConformanceTest, FreezeFlagKeepsColumnsInView) {
  KEX_REQUIRE_READER("openpyxl");
  test::declareSales(test::threeRows());
  callProcedure("xuse");
  callProcedure("xbegin");
  callProcedure("xnewatt", {"a", "C", 5});
  callProcedure("xnewatt", {"b", "C", 5, Value(), Value(), true});
  callProcedure("xnewatt", {"c", "C", 5, Value(), Value(), true});
  callProcedure("xend");
  callProcedure("xappe");
  const auto d = kex::test::describeWorkbook(build());
  EXPECT_EQ(entry(d, "Reporte.freeze_panes"), "C2");
}

// The edge cases: an empty table (no range, no filter, panes frozen all the
// same), a name the application refuses (a path), value-pair mode with a
// totals position (the row reserved, nothing written in it).
TEST_F(ReportConformanceTest, EmptyTableRefusedNameAndValuePairs) {
  KEX_REQUIRE_READER("openpyxl");
  KEX_REQUIRE_READER("libreoffice");
  test::declareSales({}, Value("C"));
  auto d = kex::test::describeWorkbook(build("c:\\datos\\ventas.xls"));
  EXPECT_EQ(entry(d, "order"), "Hoja1");
  EXPECT_EQ(entry(d, "Hoja1.freeze_panes"), "A4");
  EXPECT_EQ(entry(d, "Hoja1.auto_filter"), "");
  EXPECT_EQ(d.count("names.rango_tabla"), 0u);
  EXPECT_EQ(entry(d, "Hoja1.cells.A3.value"), "NOMBRE");
  EXPECT_EQ(d.count("Hoja1.cells.B1.value"), 0u);

  // Value pairs: importe if not empty (0 is), else cant, else nothing.
  test::declareSales({{" uno ", 12.5, 3, Date()}, {"dos", 0, 4, Date()}}, Value("P"), Value(true));
  callProcedure("xuse");
  callProcedure("xbegin", {Value(true), Value("P")});
  callProcedure("xnewatt", {"nombre", "C", 10});
  callProcedure("xnewatt", {"texto", "C", 10});
  callProcedure("xnewatt", {"numero", "N", 10, 2, "S"});
  callProcedure("xend");
  const std::pair<const char*, Value> rows[][3] = {
      {{"nombre", " uno "}, {"texto", "  a "}, {"numero", 1.5}},
      {{"nombre", "dos"}, {"texto", ""}, {"numero", 2.5}},
      {{"nombre", "tres"}, {"texto", ""}, {"numero", 0}},
  };
  for (const auto& row : rows) {
    callProcedure("xappe");
    for (const auto& [column, value] : row) callProcedure("xreplace", {column, value});
  }
  const fs::path file = build();
  EXPECT_EQ(kex::test::readSheet(file, "libreoffice"),
            "s:NOMBRE,s:Valor\ns:uno,s:a\ns:dos,n:2.5\ns:tres,\n");
  d = kex::test::describeWorkbook(file);
  EXPECT_EQ(entry(d, "Reporte.cells.B3.align"), "right");
  EXPECT_EQ(entry(d, "Reporte.cells.B3.number_format"), "General");
  EXPECT_EQ(entry(d, "Reporte.cells.B2.align"), "left");
  EXPECT_EQ(entry(d, "names.rango_tabla"), "'Reporte'!$A$1:$B$4");
}

// What the writer offers beyond the report's own needs, as openpyxl reads
// it: italic and coloured fonts, the four line weights, centred text, print
// titles, an outline group, a page break, a hidden column, set widths.
TEST_F(ReportConformanceTest, WriterFeaturesAsOpenpyxlSeesThem) {
  KEX_REQUIRE_READER("openpyxl");
  const fs::path file = dir_ / "writer.xlsx";
  {
    Workbook book(dir_.path());
    const int id = book.addSheet();
    WorksheetPart& sheet = book.sheet(id);
    CellStyle s;
    s.font.italic = true;
    s.font.color = 0x336699;
    s.font.name = "Courier New";
    s.border = {BorderWeight::kHairline, BorderWeight::kThick, BorderWeight::kThin,
                BorderWeight::kMedium};
    s.align = HorizontalAlign::kCenter;
    sheet.putText(1, 1, "titulo", book.style(s));
    sheet.putNumber(3, 2, 7, 0);
    sheet.groupRows(2, 3);
    sheet.addRowBreak(3);
    sheet.hideColumn(3);
    sheet.setColumnWidth(2, 20);
    book.setPrintTitles(id, 1, 1);
    book.save(file);
  }
  const std::pair<std::string, std::string> expected[] = {
      {"c.font.i, c.font.name, c.font.color.rgb", "(True, 'Courier New', 'FF336699')"},
      {"c.border.top.style, c.border.bottom.style, c.border.left.style, c.border.right.style",
       "('hair', 'thick', 'thin', 'medium')"},
      {"c.alignment.horizontal", "center"},
      {"s.print_title_rows", "$1:$1"},
      {"s.row_dimensions[2].outlineLevel, s.row_dimensions[3].outlineLevel", "(1, 1)"},
      {"[b.id for b in s.row_breaks.brk]", "[3]"},
      {"s.column_dimensions['C'].hidden, s.column_dimensions['B'].width", "(True, 20.0)"},
  };
  for (const auto& [expression, value] : expected) {
    EXPECT_EQ(kex::test::openpyxlEval(
                  file, "(lambda s: (lambda c: (" + expression + "))(s['A1']))(wb['Hoja1'])"),
              value)
        << expression;
  }
}

// The workbook written cell by cell, as LibreOffice reads it.
TEST_F(ReportConformanceTest, CellByCellWorkbookReadBack) {
  KEX_REQUIRE_READER("libreoffice");
  fs::path opened;
  setWorkbookOpener({[] { return true; },
                     [&](const fs::path& p) {
                       opened = dir_ / "celdas.xlsx";
                       fs::copy_file(p, opened);
                       fs::remove_all(p.parent_path());
                       return true;
                     }});
  callProcedure("xcreate");
  callProcedure("xceldas", {1, 1, Date::fromCivil(2025, 7, 1)});
  callProcedure("xceldas", {1, 3, 12.5});
  callProcedure("xceldas", {2, 1, "texto"});
  callProcedure("xceldas", {2, 2, Date()});
  callProcedure("xceldas", {2, 3, true});
  callProcedure("xshow");
  callProcedure("xquit");
  setWorkbookOpener({});
  EXPECT_EQ(kex::test::readSheet(opened, "libreoffice"), "d:2025-07-01,,n:12.5\ns:texto,,b:TRUE\n");
}

// Pictures for a person: the report sheet with its totals and a pivot sheet
// as LibreOffice prints them, in build/.../pictures/report (PDF pages
// turned into PNG by pdftoppm).
TEST_F(ReportConformanceTest, PicturesOfTheReportAndAPivotSheet) {
  KEX_REQUIRE_READER("libreoffice");
  if (kex::test::runCommand("command -v pdftoppm >/dev/null") != 0) {
    if (kex::test::readersRequired()) FAIL() << "pdftoppm is not installed";
    GTEST_SKIP() << "pdftoppm is not installed (scripts/install-deps.sh installs poppler-utils)";
  }
  declareWorkedExample("P");
  callProcedure("xBeginTable", {"Por nombre", Value(), 3});
  callProcedure("xRowField", {"nombre"});
  callProcedure("xDataField", {"importe"});
  callProcedure("xDataField", {"cant", 2});
  const fs::path file = build();
  const fs::path out = fs::path(KEX_PICTURES_DIR);
  fs::create_directories(out);
  const std::string profile = "file://" + (dir_ / "profile").string();
  ASSERT_EQ(kex::test::runCommand("soffice -env:UserInstallation=" + profile +
                                  " --headless --convert-to pdf --outdir '" + dir_.path().string() +
                                  "' '" + file.string() + "' >/dev/null 2>&1"),
            0);
  const fs::path pdf = dir_ / "libro.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  // One page per sheet: the pivot sheet first, then the report.
  std::string text;
  kex::test::runCommand("pdftotext -f 1 -l 1 '" + pdf.string() + "' -", &text);
  EXPECT_NE(text.find("NOMBRE"), std::string::npos) << text;
  kex::test::runCommand("pdftotext -f 2 -l 2 '" + pdf.string() + "' -", &text);
  EXPECT_NE(text.find("Cabecera"), std::string::npos) << text;
  EXPECT_NE(text.find("1,008.25"), std::string::npos) << text;  // the totals, computed
  for (const auto& [page, name] : {std::pair{1, "pivot-sheet"}, std::pair{2, "report-sheet"}}) {
    const std::string p = std::to_string(page);
    ASSERT_EQ(kex::test::runCommand("pdftoppm -png -r 80 -singlefile -f " + p + " -l " + p + " '" +
                                    pdf.string() + "' '" + (out / name).string() + "'"),
              0);
    EXPECT_TRUE(fs::exists(out / (std::string(name) + ".png")));
  }
}

}  // namespace
}  // namespace kex::report
