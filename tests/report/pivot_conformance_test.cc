// Pivot tables read back by programs we did not write. LibreOffice rebuilds
// every pivot table from "rango_tabla" when it opens the file; Gnumeric
// shows the result the file holds. Both must show the numbers this test
// computes itself from the same rows; openpyxl reads the definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/latin1.h"
#include "report/pivot_declarations.h"
#include "report/report_export.h"
#include "report/workbook_description.h"
#include "support/procedure_call.h"
#include "support/sheet_reader.h"
#include "support/test_support.h"

namespace kex::report {
namespace {

using kex::test::callProcedure;
using kex::test::entry;
namespace fs = std::filesystem;

struct Sale {
  std::string zona, vendedor;
  int mes;
  double importe, cantidad, precio;
};

// Rows over three zones, four sellers and three months; importes are
// quarters, whose sums are exact.
std::vector<Sale> sales(int count = 36) {
  const char* zonas[] = {"Norte", "Sur", "Este"};
  const char* vendedores[] = {"Ana", "Luis", "Eva", "Juan"};
  std::vector<Sale> out;
  for (int i = 0; i < count; ++i) {
    out.push_back({zonas[i % 3], vendedores[(i / 3) % 4], 1 + (i / 12) % 3,
                   std::round((i * 37 % 101) * 12.5 + 0.25 * (i % 4)) / 4,
                   static_cast<double>(i * 13 % 17), 0.5 * (i * 29 % 23)});
  }
  return out;
}

void declareSales(const std::vector<Sale>& rows) {
  callProcedure("xuse");
  callProcedure("xbegin");
  callProcedure("xnewatt", {"zona", "C", 10});
  callProcedure("xnewatt", {"vendedor", "C", 10});
  callProcedure("xnewatt", {"mes", "N", 2});
  callProcedure("xnewatt", {"importe", "N", 12, 2, "S"});
  callProcedure("xnewatt", {"cantidad", "N", 5, 0});
  callProcedure("xnewatt", {"precio", "N", 8, 2});
  callProcedure("xend");
  for (const Sale& s : rows) {
    callProcedure("xappe");
    callProcedure("xreplace", {"zona", s.zona});
    callProcedure("xreplace", {"vendedor", s.vendedor});
    callProcedure("xreplace", {"mes", s.mes});
    callProcedure("xreplace", {"importe", s.importe});
    callProcedure("xreplace", {"cantidad", s.cantidad});
    callProcedure("xreplace", {"precio", s.precio});
  }
}

// A pivot table as a reader shows it: "row label|column label" -> value,
// read from the row whose first cell is the row field's name down to the
// first empty row. Grand totals are called "TOTAL" whatever the reader
// names them ("Total general", "Total Result").
std::map<std::string, double> pivotCells(const std::vector<std::vector<std::string>>& rows,
                                         const std::string& first_heading) {
  auto label = [](std::string s) {
    if (s.rfind("s:", 0) == 0 || s.rfind("n:", 0) == 0) s = s.substr(2);
    if (s == "Total general" || s == "Total Result") return std::string("TOTAL");
    return s;
  };
  std::map<std::string, double> out;
  std::size_t h = 0;
  while (h < rows.size() && (rows[h].empty() || rows[h][0] != "s:" + first_heading)) ++h;
  if (h == rows.size()) return out;
  for (std::size_t r = h + 1; r < rows.size() && !rows[r].empty() && !rows[r][0].empty(); ++r) {
    for (std::size_t c = 1; c < rows[r].size() && c < rows[h].size(); ++c) {
      if (rows[r][c].rfind("n:", 0) != 0) continue;
      out[label(rows[r][0]) + "|" + label(rows[h][c])] = std::stod(rows[r][c].substr(2));
    }
  }
  return out;
}

void expectSameCells(const std::map<std::string, double>& got,
                     const std::map<std::string, double>& expected, const std::string& reader) {
  SCOPED_TRACE(reader);
  ASSERT_EQ(got.size(), expected.size());
  for (const auto& [key, value] : expected) {
    auto it = got.find(key);
    ASSERT_NE(it, got.end()) << key;
    EXPECT_NEAR(it->second, value, 1e-9) << key;
  }
}

std::string monthLabel(int m) { return std::to_string(m); }

// The sums of IMPORTE by zone and month, with both grand totals.
std::map<std::string, double> sumsByZoneAndMonth(const std::vector<Sale>& rows) {
  std::map<std::string, double> sums;
  for (const Sale& s : rows) {
    for (const std::string& z : {s.zona, std::string("TOTAL")}) {
      for (const std::string& m : {monthLabel(s.mes), std::string("TOTAL")})
        sums[z + "|" + m] += s.importe;
    }
  }
  return sums;
}

class PivotConformanceTest : public ::testing::Test {
 protected:
  void TearDown() override { callProcedure("xuse"); }
  fs::path build() {
    const fs::path file = dir_ / "pivotes.xlsx";
    writeReportWorkbook(file, "Reporte");
    return file;
  }
  kex::test::TempDir dir_;
};

// Rows by zone, columns by month, sums with both grand totals; then the
// four other functions by seller, with a page field.
TEST_F(PivotConformanceTest, NumbersMatchAggregatesOfTheRows) {
  KEX_REQUIRE_READER("libreoffice");
  KEX_REQUIRE_READER("gnumeric");
  const auto rows = sales();
  declareSales(rows);
  callProcedure("xBeginTable", {"Suma", Value(), 3});
  callProcedure("xRowField", {"zona"});
  callProcedure("xColField", {"mes"});
  callProcedure("xDataField", {"importe"});
  callProcedure("xBeginTable", {"Funciones", Value(), 1});
  callProcedure("xPageField", {"zona"});
  callProcedure("xRowField", {"vendedor"});
  // One function per field: LibreOffice rebuilds a field summarised twice
  // with the first function only.
  callProcedure("xDataField", {"importe", 1});
  callProcedure("xDataField", {"zona", 2});  // texts are counted too
  callProcedure("xDataField", {"cantidad", 3});
  callProcedure("xDataField", {"precio", 4});
  const fs::path file = build();

  const std::map<std::string, double> sums = sumsByZoneAndMonth(rows);
  std::map<std::string, std::vector<const Sale*>> by_seller;
  for (const Sale& s : rows) {
    by_seller[s.vendedor].push_back(&s);
    by_seller["TOTAL"].push_back(&s);
  }
  std::map<std::string, double> functions;
  for (const auto& [seller, v] : by_seller) {
    double sum = 0, max = v[0]->cantidad, min = v[0]->precio;
    for (const Sale* s : v) {
      sum += s->importe;
      max = std::max(max, s->cantidad);
      min = std::min(min, s->precio);
    }
    // Data fields on the columns: each under its own caption.
    functions[seller + "|Promedio de IMPORTE"] = sum / static_cast<double>(v.size());
    functions[seller + "|Cuenta de ZONA"] = static_cast<double>(v.size());
    functions[seller + "|M\xE1x. de CANTIDAD"] = max;
    functions[seller + "|M\xEDn. de PRECIO"] = min;
  }
  for (const std::string reader : {"libreoffice", "gnumeric"}) {
    expectSameCells(pivotCells(kex::test::readSheetRows(file, reader, "-t --sheet 1"), "ZONA"),
                    sums, reader);
    auto got = pivotCells(kex::test::readSheetRows(file, reader, "-t --sheet 2"), "VENDEDOR");
    std::map<std::string, double> latin1;
    for (const auto& [k, v] : got) latin1[utf8ToLatin1(k)] = v;
    expectSameCells(latin1, functions, reader);
  }
}

// A table large enough that the data sheet and the pivot cache records
// outgrow a part's buffer, so that both are deflated while they are written
// and stored as they are: Python's zipfile finds every CRC right, and both
// readers show the sums of the rows.
TEST_F(PivotConformanceTest, LargePartsDeflatedWhileWrittenReadBack) {
  KEX_REQUIRE_READER("libreoffice");
  KEX_REQUIRE_READER("gnumeric");
  const auto rows = sales(30000);
  declareSales(rows);
  callProcedure("xBeginTable", {"Suma", Value(), 3});
  callProcedure("xRowField", {"zona"});
  callProcedure("xColField", {"mes"});
  callProcedure("xDataField", {"importe"});
  const fs::path file = build();

  EXPECT_EQ(kex::test::pythonOutput("import zipfile\n"
                                    "z = zipfile.ZipFile('" +
                                    file.string() +
                                    "')\n"
                                    "print(z.testzip())\n"
                                    "sizes = {i.filename: i.file_size for i in z.infolist()}\n"
                                    "print(sizes['xl/pivotCache/pivotCacheRecords1.xml'] > 2**20,\n"
                                    "      max(v for k, v in sizes.items()\n"
                                    "          if k.startswith('xl/worksheets/sheet')) > 2**20)\n"),
            "None\nTrue True\n");
  const std::map<std::string, double> sums = sumsByZoneAndMonth(rows);
  for (const std::string reader : {"libreoffice", "gnumeric"}) {
    expectSameCells(pivotCells(kex::test::readSheetRows(file, reader, "-t --sheet 1"), "ZONA"),
                    sums, reader);
  }
}

// The structure as openpyxl reads it: sheet order, the definitions, the
// shared cache over rango_tabla, the rows above the table and their
// outline group, the freeze rule.
TEST_F(PivotConformanceTest, DefinitionsAsOpenpyxlSeesThem) {
  KEX_REQUIRE_READER("openpyxl");
  declareSales(sales());
  callProcedure("xheader", {"Cabecera"});
  callProcedure("xtitle", {"Ventas"});
  callProcedure("xBeginTable", {"A"});
  for (const char* f : {"zona", "vendedor", "mes"}) callProcedure("xRowField", {f});
  callProcedure("xDataField", {"importe", 2});
  callProcedure("xBeginTable", {"B"});
  for (const char* f : {"zona", "vendedor", "mes", "importe"}) callProcedure("xRowField", {f});
  callProcedure("xDataField", {"importe"});
  callProcedure("xBeginTable", {"C", Value(), 2});
  callProcedure("xPageField", {"vendedor"});
  callProcedure("xRowField", {"nosuchfield"});  // not a heading: passed over
  callProcedure("xColField", {"zona", Value(), 2});
  callProcedure("xRowField", {"mes"});
  callProcedure("xDataField", {"importe"});
  callProcedure("xFieldHidden", {"mes"});
  const fs::path file = build();
  const auto d = kex::test::describeWorkbook(file);
  ASSERT_EQ(d.count("error"), 0u) << entry(d, "error");
  // The hidden field's labels: column A of C (its only row field).
  EXPECT_EQ(kex::test::openpyxlEval(file, "wb['C'].column_dimensions['A'].hidden"), "True");
  const std::pair<const char*, const char*> expected[] = {
      {"order", "A,B,C,Reporte"},
      {"A.pivots.0.name", "A"},
      {"A.pivots.0.row_fields", "[\"ZONA\", \"VENDEDOR\", \"MES\"]"},
      {"A.pivots.0.data_fields",
       "[{\"field\": \"IMPORTE\", \"name\": \"Cuenta de IMPORTE\", "
       "\"numFmtId\": null, \"subtotal\": \"count\"}]"},
      {"A.pivots.0.cache_source.name", "rango_tabla"},
      {"A.pivots.0.refresh_on_load", "true"},
      {"A.pivots.0.cache_id", "1"},
      {"C.pivots.0.cache_id", "1"},
      {"A.pivots.0.cache_fields",
       "[\"ZONA\", \"VENDEDOR\", \"MES\", \"IMPORTE\", \"CANTIDAD\", \"PRECIO\"]"},
      {"A.pivots.0.row_grand_totals", "false"},
      {"A.pivots.0.col_grand_totals", "false"},
      {"C.pivots.0.row_grand_totals", "false"},
      {"C.pivots.0.col_grand_totals", "true"},
      // Header in row 1, title in row 3, the name in row 4, row 5 blank.
      {"A.cells.A1.value", "Cabecera"},
      {"A.cells.A3.value", "Ventas"},
      {"A.cells.A3.font.bold", "true"},
      {"A.cells.A4.value", "A"},
      {"A.cells.A4.font.italic", "true"},
      {"A.outline_rows.1", "1"},
      {"A.outline_rows.2", "1"},
      {"A.outline_rows.4", "1"},
      {"A.pivots.0.location", "A6:D42"},
      {"A.freeze_panes", "D7"},  // three row fields: frozen at the first data cell
      {"B.freeze_panes", ""},    // four: not
      {"C.pivots.0.page_fields", "[\"VENDEDOR\"]"},
      {"C.pivots.0.row_fields", "[\"MES\"]"},
      {"C.pivots.0.col_fields", "[\"ZONA\"]"},
      {"names.rango_tabla", "'Reporte'!$A$5:$F$41"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(entry(d, key), value) << key;
  EXPECT_EQ(d.count("A.outline_rows.5"), 0u);
  EXPECT_EQ(d.count("Reporte.pivots.0.name"), 0u);
}

// Each of the eleven summary functions on a column of its own (LibreOffice
// rebuilds a field summarised twice with its first function only), by
// group: what LibreOffice recomputes from "rango_tabla" and what Gnumeric
// shows of the stored result must both be what the test computes from the
// rows. A text column tells counting values from counting numbers, a
// column of dates with blanks among them counting numbers from counting rows.
TEST_F(PivotConformanceTest, EachSummaryFunctionMatchesTheRows) {
  KEX_REQUIRE_READER("libreoffice");
  KEX_REQUIRE_READER("gnumeric");
  struct Function {
    int code;
    const char* column;  // t1 texts, d1 dates or blanks, n1 to n9 numbers
  };
  const Function functions[] = {
      {kSum, "n1"},     {kAverage, "n2"},      {kCount, "t1"},   {kMax, "n3"},
      {kMin, "n4"},     {kCountNumbers, "d1"}, {kProduct, "n5"}, {kStdDev, "n6"},
      {kStdDevP, "n7"}, {kVar, "n8"},          {kVarP, "n9"},
  };
  const char* groups[] = {"Norte", "Sur", "Este"};
  // Row i of group g: numbers that differ from column to column and from row
  // to row, small enough for exact products.
  auto number = [](int i, int k) { return 0.5 * ((i * 7 + k * 3) % 11) + 0.25 * k + 1; };
  const int kRows = 14;
  callProcedure("xuse");
  callProcedure("xbegin");
  callProcedure("xnewatt", {"grupo", "C", 10});
  callProcedure("xnewatt", {"t1", "C", 5});
  callProcedure("xnewatt", {"d1", "D", 8});
  for (int k = 1; k <= 9; ++k) callProcedure("xnewatt", {"n" + std::to_string(k), "N", 10, 2});
  callProcedure("xend");
  // Group -> column k -> its values; column 0 counts the dates.
  std::map<std::string, std::vector<std::vector<double>>> by_group;
  for (int i = 0; i < kRows; ++i) {
    const std::string g = groups[i % 3];
    callProcedure("xappe");
    callProcedure("xreplace", {"grupo", g});
    callProcedure("xreplace", {"t1", "a" + std::to_string(i % 4)});
    const bool dated = i % 4 != 1;
    callProcedure("xreplace", {"d1", dated ? Date::fromCivil(2025, 1, 1 + i) : Date()});
    for (const std::string& key : {g, std::string("TOTAL")}) {
      auto& columns = by_group[key];
      columns.resize(10);
      if (dated) columns[0].push_back(1);
      for (int k = 1; k <= 9; ++k) columns[static_cast<std::size_t>(k)].push_back(number(i, k));
    }
    for (int k = 1; k <= 9; ++k) {
      callProcedure("xreplace", {"n" + std::to_string(k), number(i, k)});
    }
  }
  callProcedure("xBeginTable", {"Funciones", Value(), 1});
  callProcedure("xRowField", {"grupo"});
  for (const Function& f : functions) callProcedure("xDataField", {f.column, f.code});
  const fs::path file = build();

  // "group|place of the data field" -> the function over the group's rows.
  std::map<std::string, double> expected;
  for (const auto& [group, columns] : by_group) {
    const auto rows = static_cast<double>(columns[1].size());
    for (std::size_t place = 0; place < std::size(functions); ++place) {
      const Function& f = functions[place];
      const std::string key = group + "|" + std::to_string(place + 1);
      if (f.column[0] != 'n') {  // count: every text; countNums: the dates
        expected[key] = f.code == kCount ? rows : static_cast<double>(columns[0].size());
        continue;
      }
      const std::vector<double>& v = columns[static_cast<std::size_t>(f.column[1] - '0')];
      double sum = 0, product = 1;
      for (double x : v) sum += x, product *= x;
      const double mean = sum / rows;
      double squares = 0;
      for (double x : v) squares += (x - mean) * (x - mean);
      const double value[] = {sum,
                              mean,
                              rows,
                              *std::max_element(v.begin(), v.end()),
                              *std::min_element(v.begin(), v.end()),
                              0,
                              product,
                              std::sqrt(squares / (rows - 1)),
                              std::sqrt(squares / rows),
                              squares / (rows - 1),
                              squares / rows};
      expected[key] = value[place];
    }
  }
  for (const std::string reader : {"libreoffice", "gnumeric"}) {
    SCOPED_TRACE(reader);
    const auto sheet = kex::test::readSheetRows(file, reader, "-t --sheet 1");
    auto heading = std::find_if(sheet.begin(), sheet.end(),
                                [](const auto& r) { return !r.empty() && r[0] == "s:GRUPO"; });
    ASSERT_NE(heading, sheet.end());
    std::map<std::string, double> got;
    for (auto r = heading + 1; r != sheet.end() && !r->empty() && !(*r)[0].empty(); ++r) {
      std::string label = (*r)[0].substr(2);
      if (label == "Total general" || label == "Total Result") label = "TOTAL";
      for (std::size_t c = 1; c < r->size(); ++c) {
        if ((*r)[c].rfind("n:", 0) == 0)
          got[label + "|" + std::to_string(c)] = std::stod((*r)[c].substr(2));
      }
    }
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [key, value] : expected) {
      ASSERT_EQ(got.count(key), 1u) << key;
      EXPECT_NEAR(got[key], value, 1e-9 * std::max(1.0, std::fabs(value))) << key;
    }
  }
}

// The arguments of xBeginTable, or their defaults, as the workbook shows
// them: the autoformat (0 is kept, only a value that is no number means
// none), the grand totals, the freeze setting (four row fields: frozen only
// when asked) and the header column, where the name is written.
TEST_F(PivotConformanceTest, TableArgumentsAndTheirDefaults) {
  KEX_REQUIRE_READER("openpyxl");
  declareSales(sales());
  const std::vector<Value> tables[] = {
      {"A"}, {"B", 0, 3, "S", 4, 2}, {"C", "x", Value(), "", 0, 0}};
  for (const auto& arguments : tables) {
    callProcedure("xBeginTable", arguments);
    for (const char* f : {"zona", "vendedor", "mes", "cantidad"}) callProcedure("xRowField", {f});
    callProcedure("xDataField", {"importe"});
  }
  const fs::path file = build();
  const auto d = kex::test::describeWorkbook(file);
  ASSERT_EQ(d.count("error"), 0u) << entry(d, "error");
  const std::pair<const char*, const char*> expected[] = {
      {"A.pivots.0.row_grand_totals", "false"},
      {"A.pivots.0.col_grand_totals", "false"},
      {"B.pivots.0.row_grand_totals", "true"},
      {"B.pivots.0.col_grand_totals", "true"},
      {"C.pivots.0.row_grand_totals", "false"},
      {"C.pivots.0.col_grand_totals", "false"},
      {"A.cells.A1.value", "A"},
      {"B.cells.B1.value", "B"},
      {"C.cells.A1.value", "C"},
      {"A.freeze_panes", ""},
      {"B.freeze_panes", "E4"},
      {"C.freeze_panes", ""},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(entry(d, key), value) << key;
  EXPECT_EQ(kex::test::openpyxlEval(file, "[wb[s]._pivots[0].autoFormatId for s in 'ABC']"),
            "[None, 0, None]");
}

// Descending column items, a hidden item that exists (out of the totals),
// one that does not (nothing changes), item and field captions.
TEST_F(PivotConformanceTest, SortingHidingAndCaptions) {
  KEX_REQUIRE_READER("libreoffice");
  KEX_REQUIRE_READER("gnumeric");
  const auto rows = sales();
  declareSales(rows);
  callProcedure("xBeginTable", {"P", Value(), 3});
  callProcedure("xRowField", {"vendedor"});
  callProcedure("xColField", {"mes", Value(), 2});
  callProcedure("xDataField", {"importe"});
  callProcedure("xItemHidden", {"vendedor", "Luis"});
  callProcedure("xItemHidden", {"vendedor", "Nadie"});
  const fs::path file = build();
  std::map<std::string, double> expected;
  for (const Sale& s : rows) {
    if (s.vendedor == "Luis") continue;
    for (const std::string& v : {s.vendedor, std::string("TOTAL")}) {
      for (const std::string& m : {monthLabel(s.mes), std::string("TOTAL")})
        expected[v + "|" + m] += s.importe;
    }
  }
  for (const std::string reader : {"libreoffice", "gnumeric"}) {
    const auto sheet = kex::test::readSheetRows(file, reader, "-t --sheet 1");
    expectSameCells(pivotCells(sheet, "VENDEDOR"), expected, reader);
    // The months from the highest down.
    const auto heading = std::find_if(sheet.begin(), sheet.end(), [](const auto& r) {
      return !r.empty() && r[0] == "s:VENDEDOR";
    });
    ASSERT_NE(heading, sheet.end()) << reader;
    EXPECT_EQ(std::vector<std::string>(heading->begin() + 1, heading->begin() + 4),
              (std::vector<std::string>{"n:3", "n:2", "n:1"}))
        << reader;
  }
}

// Formatting declarations: the data area's number format, a field's and an
// item's caption (one naming an item that does not exist changes nothing),
// a blank line and a page break after each item of the outer row field.
TEST_F(PivotConformanceTest, FormattingDeclarations) {
  KEX_REQUIRE_READER("openpyxl");
  KEX_REQUIRE_READER("gnumeric");
  declareSales(sales());
  callProcedure("xBeginTable", {"F"});
  callProcedure("xRowField", {"zona", Value(), true});
  callProcedure("xRowField", {"vendedor"});
  callProcedure("xDataField", {"importe"});
  callProcedure("xNumberFormat", {"data", "#,##0.000"});
  callProcedure("xFieldText", {"zona", "Zona de venta"});
  callProcedure("xItemText", {"zona", "Norte", "N."});
  callProcedure("xItemText", {"zona", "Nada", "x"});
  callProcedure("xFieldBlankLine", {"zona", true});
  callProcedure("xFieldAlign", {"zona", "c"});
  const fs::path file = build();
  const std::string pivot = "wb['F']._pivots[0]";
  EXPECT_EQ(kex::test::openpyxlEval(file, "[f.name for f in " + pivot + ".pivotFields]"),
            "['Zona de venta', None, None, None, None, None]");
  EXPECT_EQ(kex::test::openpyxlEval(file, pivot + ".pivotFields[0].insertBlankRow, " + pivot +
                                              ".pivotFields[0].insertPageBreak"),
            "True True");
  EXPECT_EQ(
      kex::test::openpyxlEval(file, "[i.n for i in " + pivot + ".pivotFields[0].items if i.n]"),
      "['N.']");
  EXPECT_EQ(kex::test::openpyxlEval(
                file, "[wb._number_formats[" + pivot + ".dataFields[0].numFmtId - 164]]"),
            "['#,##0.000']");
  EXPECT_EQ(kex::test::openpyxlEval(file, "[b.id for b in wb['F'].row_breaks.brk]"), "[8, 13, 18]");
  // The result stored in the sheet: the captions, a blank line after each zone.
  const auto rows = kex::test::readSheetRows(file, "gnumeric");
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[2][0], "s:Zona de venta");
  EXPECT_EQ(rows[3][0], "s:Este");
  EXPECT_EQ(rows[8][0], "s:N.");
  EXPECT_EQ(rows[7], std::vector<std::string>(rows[7].size(), ""));
  const auto d = kex::test::describeWorkbook(file);
  EXPECT_EQ(entry(d, "F.cells.C4.number_format"), "#,##0.000");
}

}  // namespace
}  // namespace kex::report
