// Files written by xexport, read back by readers we did not write
// (through tests/tools/sheetread): every cell must come back with its value and
// its kind. The same table goes to every format.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/latin1.h"
#include "runtime/registry.h"
#include "support/procedure_call.h"
#include "support/sheet_reader.h"
#include "support/test_support.h"
#include "worktable/work_session.h"

namespace kex::worktable {
namespace {

using namespace kex::literals;
namespace fs = std::filesystem;

using test::callProcedure;

// The typed CSV a reader gives for a file, or the reason it gave none.
std::string readBack(const fs::path& file, const std::string& reader,
                     const std::string& options = "") {
  return test::readSheet(file, reader, "-t " + options);
}

class ConformanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    callProcedure("xuse");
    callProcedure("xbegin");
    callProcedure("xnewatt", {"nombre_lar", "C", 14});  // a name of 10 characters
    callProcedure("xnewatt", {"importe", "N", 10, 2});
    callProcedure("xnewatt", {"cant", "N", 7});
    callProcedure("xnewatt", {"fecha", "D", 8});
    callProcedure("xnewatt", {"activo", "L", 1});
    callProcedure("xend");
    addRow("Ñandú ¿sí? "_l1, -1234.5, 42, Date::fromCivil(2025, 7, 1), true);
    addRow("plain", 0.25, -7, Date(), false);
    addRow("éíóúü ñ ¡x!"_l1, 98765.43, 0, Date::fromCivil(1999, 12, 31), true);
  }
  void TearDown() override { callProcedure("xuse"); }

  void addRow(std::string_view text, double importe, double cant, Date fecha, bool activo) {
    callProcedure("xappe");
    callProcedure("xreplace", {"nombre_lar", text});
    callProcedure("xreplace", {"importe", importe});
    callProcedure("xreplace", {"cant", cant});
    callProcedure("xreplace", {"fecha", fecha});
    callProcedure("xreplace", {"activo", activo});
  }
  fs::path exportAs(const std::string& code, const std::string& name) {
    callProcedure("xexport", {(dir_ / name).string(), code});
    return dir_ / name;
  }

  // The expected sheet, with the logical column as the reader shows it.
  static std::string sheet(const std::string& heading_kind, const std::string& t,
                           const std::string& f, bool dates_as_numbers = false) {
    const std::string h = heading_kind;
    const std::string d1 = dates_as_numbers ? "n:45839" : "d:2025-07-01";
    const std::string d3 = dates_as_numbers ? "n:36525" : "d:1999-12-31";
    return h + "nombre_lar," + h + "importe," + h + "cant," + h + "fecha," + h + "activo\n" +
           "s:Ñandú ¿sí?,n:-1234.5,n:42," + d1 + "," + t + "\n" + "s:plain,n:0.25,n:-7,," + f +
           "\n" + "s:éíóúü ñ ¡x!,n:98765.43,n:0," + d3 + "," + t + "\n";
  }

  test::TempDir dir_;
};

TEST_F(ConformanceTest, Biff2ReadByFourReaders) {
  for (const char* reader : {"xlrd", "gnumeric", "libreoffice", "sheetjs"})
    KEX_REQUIRE_READER(reader);
  const fs::path file = exportAs("XLS", "t.xls");
  EXPECT_EQ(readBack(file, "xlrd"), sheet("s:", "b:TRUE", "b:FALSE"));
  EXPECT_EQ(readBack(file, "gnumeric"), sheet("s:", "b:TRUE", "b:FALSE"));
  EXPECT_EQ(readBack(file, "libreoffice"), sheet("s:", "b:TRUE", "b:FALSE"));
  EXPECT_EQ(readBack(file, "sheetjs"), sheet("s:", "b:TRUE", "b:FALSE", true));
}

TEST_F(ConformanceTest, Biff5ReadByFourReaders) {
  for (const char* reader : {"xlrd", "gnumeric", "libreoffice", "sheetjs"})
    KEX_REQUIRE_READER(reader);
  const fs::path file = exportAs("XL5", "t5.xls");
  EXPECT_EQ(readBack(file, "xlrd"), sheet("s:", "b:TRUE", "b:FALSE"));
  EXPECT_EQ(readBack(file, "gnumeric"), sheet("s:", "b:TRUE", "b:FALSE"));
  EXPECT_EQ(readBack(file, "sheetjs"), sheet("s:", "b:TRUE", "b:FALSE"));
  EXPECT_EQ(readBack(file, "libreoffice"), sheet("s:", "b:TRUE", "b:FALSE"));
}

TEST_F(ConformanceTest, EmptyCodeWritesAnExcel5Workbook) {
  const fs::path file = exportAs("", "e.xls");
  EXPECT_EQ(readBack(file, "xlrd", "--detect").substr(0, 5), "biff5");
}

// 1-2-3 holds logical values as the numbers 1 and 0. Lotus texts are
// written so that the plain open of LibreOffice (IBM 437) and Gnumeric (IBM
// 850) both read them; SheetJS reads ISO-8859-1 and shows other accents.
TEST_F(ConformanceTest, Wk1ReadByTwoReaders) {
  for (const char* reader : {"gnumeric", "libreoffice"}) KEX_REQUIRE_READER(reader);
  const fs::path file = exportAs("WK1", "t.wk1");
  EXPECT_EQ(readBack(file, "gnumeric"), sheet("s:", "n:1", "n:0"));
  EXPECT_EQ(readBack(file, "libreoffice"), sheet("s:", "n:1", "n:0"));
}

TEST_F(ConformanceTest, WksReadByTwoReaders) {
  for (const char* reader : {"gnumeric", "libreoffice"}) KEX_REQUIRE_READER(reader);
  const fs::path file = exportAs("WKS", "t.wks");
  EXPECT_EQ(readBack(file, "gnumeric"), sheet("s:", "n:1", "n:0"));
  EXPECT_EQ(readBack(file, "libreoffice"), sheet("s:", "n:1", "n:0"));
}

// DBF texts are IBM 850 under the mark 0x02; dbffile ignores the mark and
// reads them right only when told.
TEST_F(ConformanceTest, DbfReadByThreeReaders) {
  for (const char* reader : {"dbfread", "dbffile", "libreoffice"}) KEX_REQUIRE_READER(reader);
  const fs::path file = exportAs("DBF", "t.dbf");
  const std::string heading = "s:NOMBRE_LAR,s:IMPORTE,s:CANT,s:FECHA,s:ACTIVO\n";
  const std::string expected = sheet("s:", "b:TRUE", "b:FALSE");
  const std::string rows = expected.substr(expected.find('\n') + 1);
  EXPECT_EQ(readBack(file, "dbfread"), heading + rows);
  EXPECT_EQ(readBack(file, "dbffile", "-e cp850"), heading + rows);
  EXPECT_EQ(readBack(file, "libreoffice", "--plain"), heading + rows);
  EXPECT_EQ(readBack(file, "dbfread", "--fields"),
            "NOMBRE_LAR,C,14,0\nIMPORTE,N,10,2\nCANT,N,7,0\nFECHA,D,8,0\nACTIVO,L,1,0\n");
}

// The accents of Spanish in the plain open of each reader, no character set
// given: every format's texts are in the code page that its readers take.
// What still differs: SheetJS on Lotus files (it reads ISO-8859-1), dbffile
// on DBF files (it ignores the code page mark), and the capitals Á Í Ó Ú in
// Lotus files, which IBM 437 lacks and which go out as A I O U.
TEST(PlainOpen, SpanishAccentsInEveryFormat) {
  for (const char* reader : {"xlrd", "gnumeric", "libreoffice", "sheetjs", "dbfread"})
    KEX_REQUIRE_READER(reader);
  test::TempDir dir;
  callProcedure("xuse");
  callProcedure("xbegin");
  callProcedure("xnewatt", {"texto", "C", 30});
  callProcedure("xend");
  for (std::string_view text : {"Ñandú ¿sí? ¡Año!"_l1, "ÁÉÍÓÚ áéíóú Üü Çç ºª"_l1}) {
    callProcedure("xappe");
    callProcedure("xreplace", {"texto", text});
  }
  const std::string all = "Ñandú ¿sí? ¡Año!\nÁÉÍÓÚ áéíóú Üü Çç ºª\n";
  const std::string lotus = "Ñandú ¿sí? ¡Año!\nAÉIOU áéíóú Üü Çç ºª\n";
  const struct {
    const char* code;
    const char* file;
    const char* heading;
    std::string expected;
    std::vector<std::string> readers;
  } cases[] = {
      {"XLS", "a.xls", "texto", all, {"xlrd", "gnumeric", "libreoffice", "sheetjs"}},
      {"XL5", "a5.xls", "texto", all, {"xlrd", "gnumeric", "libreoffice", "sheetjs"}},
      {"DBF", "a.dbf", "TEXTO", all, {"dbfread", "gnumeric", "libreoffice", "sheetjs"}},
      {"WK1", "a.wk1", "texto", lotus, {"gnumeric", "libreoffice"}},
      {"WKS", "a.wks", "texto", lotus, {"gnumeric", "libreoffice"}},
  };
  for (const auto& c : cases) {
    const fs::path file = dir / c.file;
    callProcedure("xexport", {file.string(), c.code});
    for (const auto& reader : c.readers) {
      EXPECT_EQ(test::readSheet(file, reader, reader == "libreoffice" ? "--plain" : ""),
                std::string(c.heading) + "\n" + c.expected)
          << c.code << " " << reader;
    }
  }
  callProcedure("xuse");
}

// Serials in the 1900 date system as the spreadsheet applications count
// them (its 29 February 1900 included): the dates on both sides of
// 1900-03-01 come back as they went out; a date before 1900 is its text.
// LibreOffice has no such 29 February and shows the dates before March 1900
// a day early: only the later ones are asked of it.
TEST(SheetDates, BothSidesOfTheFirstOfMarch1900) {
  for (const char* reader : {"xlrd", "gnumeric", "sheetjs", "libreoffice"})
    KEX_REQUIRE_READER(reader);
  test::TempDir dir;
  callProcedure("xuse");
  callProcedure("xbegin");
  callProcedure("xnewatt", {"f", "D", 8});
  callProcedure("xend");
  for (const Date d :
       {Date::fromCivil(1899, 12, 31), Date::fromCivil(1900, 1, 1), Date::fromCivil(1900, 2, 28),
        Date::fromCivil(1900, 3, 1), Date::fromCivil(2025, 7, 1)}) {
    callProcedure("xappe");
    callProcedure("xreplace", {"f", d});
  }
  const std::string dates =
      "s:f\ns:31/12/1899\nd:1900-01-01\nd:1900-02-28\nd:1900-03-01\n"
      "d:2025-07-01\n";
  for (const char* code : {"XLS", "XL5", "WK1", "WKS"}) {
    const fs::path file = dir / (std::string("d.") + code);
    callProcedure("xexport", {file.string(), code});
    const bool biff = code[0] == 'X';
    for (const char* reader : {"xlrd", "gnumeric", "sheetjs"}) {
      if (!biff && std::string(reader) == "xlrd") continue;
      // SheetJS gives the dates of Excel 2.x files as their serials.
      const bool serials = std::string(reader) == "sheetjs" && std::string(code) == "XLS";
      EXPECT_EQ(readBack(file, reader),
                serials ? "s:f\ns:31/12/1899\nn:1\nn:59\nn:61\nn:45839\n" : dates)
          << code << " " << reader;
    }
    const auto rows = test::readSheetRows(file, "libreoffice");
    ASSERT_EQ(rows.size(), 6u) << code;
    EXPECT_EQ(rows[1][0], "s:31/12/1899") << code;
    EXPECT_EQ(rows[4][0], "d:1900-03-01") << code;
    EXPECT_EQ(rows[5][0], "d:2025-07-01") << code;
  }
  callProcedure("xuse");
}

// A byte that cp1252 leaves undefined made xlrd refuse a whole Excel file
// and dbfread a whole table; it goes out as '?', the Windows characters of
// 0x80-0x9F as themselves where the code page has them.
TEST(SheetTexts, C1BytesDoNotSpoilTheFile) {
  for (const char* reader : {"xlrd", "dbfread"}) KEX_REQUIRE_READER(reader);
  test::TempDir dir;
  callProcedure("xuse");
  callProcedure("xbegin");
  callProcedure("xnewatt", {"t", "C", 8});
  callProcedure("xend");
  callProcedure("xappe");
  callProcedure("xreplace", {"t",
                             "a\x81"
                             "b\x80"
                             "c\x93"});
  for (const char* code : {"XLS", "XL5"}) {
    const fs::path file = dir / (std::string("c.") + code);
    callProcedure("xexport", {file.string(), code});
    EXPECT_EQ(readBack(file, "xlrd"), "s:t\ns:a?b€c“\n") << code;
  }
  callProcedure("xexport", {(dir / "c.dbf").string(), "DBF"});
  EXPECT_EQ(readBack(dir / "c.dbf", "dbfread"), "s:T\ns:a?b?c?\n");
  callProcedure("xuse");
}

// The delimited texts as a spreadsheet application opens them, told the
// separator and the quote: a separator inside a quoted text keeps the text
// whole in its one cell.
TEST(DelimitedText, SeparatorsInsideQuotedTextsKeepTheirCell) {
  KEX_REQUIRE_READER("libreoffice");
  test::TempDir dir;
  callProcedure("xuse");
  callProcedure("xbegin");
  callProcedure("xnewatt", {"t", "C", 12});
  callProcedure("xnewatt", {"n", "N", 5, 1});
  callProcedure("xend");
  for (const char* text : {"a\tb c", "  de la  "}) {
    callProcedure("xappe");
    callProcedure("xreplace", {"t", text});
    callProcedure("xreplace", {"n", -2.5});
  }
  for (const char* code : {"TXT", "TXB"}) {
    const fs::path file = dir / (std::string("sep.") + code);
    callProcedure("xexport", {file.string(), code});
    EXPECT_EQ(
        test::readSheetRows(file, "libreoffice",
                            std::string("-t --format ") + (code[2] == 'T' ? "txt" : "txb")),
        (std::vector<std::vector<std::string>>{{"s:a\tb c", "n:-2.5"}, {"s:  de la", "n:-2.5"}}))
        << code;
  }
  callProcedure("xuse");
}

// A sheet filled to its last row comes back whole: no reader drops rows.
TEST(FullSheet, EveryRowComesBack) {
  for (const char* reader : {"xlrd", "gnumeric", "sheetjs"}) KEX_REQUIRE_READER(reader);
  test::TempDir dir;
  struct Case {
    const char* code;
    std::size_t rows;
    std::vector<std::string> readers;
  } cases[] = {{"XLS", 16383, {"xlrd", "gnumeric"}},
               {"XL5", 16383, {"xlrd", "gnumeric"}},
               {"WK1", 8191, {"sheetjs", "gnumeric"}},
               {"WKS", 2047, {"sheetjs", "gnumeric"}}};
  for (const auto& c : cases) {
    callProcedure("xuse");
    callProcedure("xbegin");
    callProcedure("xnewatt", {"n", "N", 6});
    callProcedure("xend");
    auto& t = *WorkSession::global().table();
    t.appendRows(c.rows);
    t.mutableColumn(0).setNumber(c.rows - 1, 7);
    const fs::path file = dir / (std::string("full.") + c.code);
    callProcedure("xexport", {file.string(), c.code});
    for (const auto& reader : c.readers) {
      const std::string csv = readBack(file, reader);
      EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), static_cast<long>(c.rows + 1))
          << c.code << " " << reader;
      EXPECT_EQ(csv.substr(csv.size() - 4), "n:7\n") << c.code << " " << reader;
    }
  }
  callProcedure("xuse");
}

// 60 number columns by 16383 rows make a Book stream of 17 MB: more FAT
// sectors than the compound file's header lists, so the DIFAT is needed.
TEST(FullSheet, LargeWorkbookThroughTheDifat) {
  for (const char* reader : {"xlrd", "sheetjs"}) KEX_REQUIRE_READER(reader);
  test::TempDir dir;
  callProcedure("xuse");
  callProcedure("xbegin");
  for (int c = 1; c <= 60; ++c) callProcedure("xnewatt", {"c" + std::to_string(c), "N", 8, 2});
  callProcedure("xend");
  auto& t = *WorkSession::global().table();
  t.appendRows(16383);
  t.mutableColumn(59).setNumber(16382, 12.25);
  const fs::path file = dir / "big.xls";
  callProcedure("xexport", {file.string(), "XL5"});
  ASSERT_GT(fs::file_size(file), 109u * 128 * 512);
  for (const char* reader : {"xlrd", "sheetjs"}) {
    const std::string csv = readBack(file, reader);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 16384) << reader;
    EXPECT_EQ(csv.substr(csv.size() - 9), ",n:12.25\n") << reader;
  }
  callProcedure("xuse");
}

// A table written by another program (the npm package dbffile), with one
// record then marked deleted as dBASE marks it.
TEST(ForeignDbf, LoadsWithoutDeletedRowsAndWithTheCondition) {
  KEX_REQUIRE_READER("dbffile");
  test::TempDir dir;
  const fs::path script = dir / "make.js";
  const fs::path file = dir / "ajena.dbf";
  std::ofstream(script) << R"(
const {DBFFile} = require('dbffile');
(async () => {
  const dbf = await DBFFile.create(process.argv[2], [
    {name: 'CODIGO', type: 'N', size: 6, decimalPlaces: 0},
    {name: 'NOMBRE', type: 'C', size: 12},
    {name: 'IMPORTE', type: 'N', size: 9, decimalPlaces: 2},
    {name: 'FECHA', type: 'D', size: 8},
  ]);
  await dbf.appendRecords([
    {CODIGO: 1, NOMBRE: 'uno', IMPORTE: 10.5, FECHA: new Date(Date.UTC(2025, 6, 1))},
    {CODIGO: 2, NOMBRE: 'borrado', IMPORTE: 99, FECHA: new Date(Date.UTC(2025, 6, 2))},
    {CODIGO: 3, NOMBRE: 'tres', IMPORTE: -3.25, FECHA: new Date(Date.UTC(2025, 6, 3))},
    {CODIGO: 4, NOMBRE: 'cuatro', IMPORTE: 0, FECHA: new Date(Date.UTC(2025, 6, 4))},
  ]);
})().catch(e => { console.error(e); process.exit(1); });
)";
  std::string out;
  const std::string modules = test::readerNodeModules();
  ASSERT_EQ(test::runCommand("NODE_PATH=" + modules + " node '" + script.string() + "' '" +
                                 file.string() + "' 2>&1",
                             &out),
            0)
      << out;
  {
    // Mark the second record deleted: its flag byte becomes '*'.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char h[12];
    f.read(reinterpret_cast<char*>(h), 12);
    const int header = h[8] | (h[9] << 8);
    const int record = h[10] | (h[11] << 8);
    f.seekp(header + record);
    f.put('*');
  }
  callProcedure("xuse");
  ASSERT_TRUE(callProcedure("xDBFtoCursor", {file.string()}).logical());
  std::vector<std::string> names;
  for (callProcedure("xgoTop"); !callProcedure("xeof").logical(); callProcedure("xskip")) {
    names.push_back(std::string(trimRight(callProcedure("xvalue", {"nombre"}).text())));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"uno", "tres", "cuatro"}));

  ASSERT_TRUE(
      callProcedure("xDBFtoCursor", {file.string(), "importe < 5 .AND. codigo > 2"}).logical());
  callProcedure("xgoTop");
  EXPECT_EQ(callProcedure("xvalue", {"codigo"}).number(), 3);
  EXPECT_EQ(callProcedure("xvalue", {"importe"}).number(), -3.25);
  EXPECT_EQ(callProcedure("xvalue", {"fecha"}).date(), Date::fromCivil(2025, 7, 3));
  callProcedure("xskip");
  EXPECT_EQ(callProcedure("xvalue", {"codigo"}).number(), 4);
  callProcedure("xskip");
  EXPECT_TRUE(callProcedure("xeof").logical());
  callProcedure("xuse");
}

}  // namespace
}  // namespace kex::worktable
