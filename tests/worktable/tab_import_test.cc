// fromexcel and the names it shares with the export dialog: the field rules
// of tab-delimited text, the columns and rows of an import, and a "TXT"
// export read back.
#include "worktable/tab_import.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "runtime/environment.h"
#include "runtime/failure_report.h"
#include "support/procedure_call.h"
#include "support/sheet_reader.h"
#include "support/test_support.h"
#include "worktable/tab_text.h"
#include "worktable/work_session.h"

namespace kex {
// Values shown by their kind and text in failure messages.
[[maybe_unused]] static void PrintTo(const Value& v, std::ostream* os) {
  *os << v.kind() << ":"
      << (v.isText()       ? v.text()
          : v.isNumber()   ? std::to_string(v.number())
          : v.isDate()     ? v.date().iso()
          : v.isDateTime() ? v.dateTime().iso()
                           : std::string("?"));
}
}  // namespace kex

namespace kex::worktable {
namespace {

using namespace kex::literals;
using test::callProcedure;
namespace fs = std::filesystem;

// Traces: "% IVA" first gives "__IVA", as the sign and the blank both turn into underscores, and X
// goes in front because the result does not begin with a letter. "1er total" gets its X for the
// same reason. The outer blanks of "  a\xF1o  " are cut before the replacement, so they leave no
// underscores, while the Latin-1 letter \xF1 becomes one.
TEST(ExportNamesTest, IdentifiersAndCompletedFileNames) {
  const std::pair<std::string, std::string> headings[] = {
      {"Fecha emisi\xF3n", "FECHA_EMISI_N"},
      {"1er total", "X1ER_TOTAL"},
      {"% IVA", "X__IVA"},
      {"", "X"},
      {"  a\xF1o  ", "A_O"},
      {"cod_prod", "COD_PROD"},
  };
  for (const auto& [heading, id] : headings) {
    EXPECT_EQ(callProcedure("xvalatt", {heading}).text(), id) << heading;
  }
  // The extension is added unless the name already ends in the dot and the extension, compared
  // without regard to case. So "datos.txt" keeps its own ending and gains .XLS, and "XLS" without
  // a dot becomes XLS.XLS. Both arguments lose their outer blanks; the one inside "a b" stays.
  const std::tuple<std::string, std::string, std::string> names[] = {
      {"datos", "XLS", "DATOS.XLS"},
      {"Datos.xls", "XLS", "DATOS.XLS"},
      {"datos.txt", "XLS", "DATOS.TXT.XLS"},
      {"", "XLS", ".XLS"},
      {"abc", "WK1", "ABC.WK1"},
      {"  a b.dbf ", " DBF", "A B.DBF"},
      {"XLS", "XLS", "XLS.XLS"},
  };
  for (const auto& [name, ext, full] : names) {
    EXPECT_EQ(callProcedure("xgetFullName", {name, ext}).text(), full) << name;
  }
}

TEST(TabTextTest, FieldsOfALine) {
  const auto records =
      readTabRecords("a\t\t\"x\"\"y\"\t\"ab\"c\"\t\"open\tz\r\n\r\nlast\n\n", 100, 256);
  // The four are the line of six fields, the empty line, "last" and the empty line after it. The
  // line break that ends the text does not open a fifth record.
  ASSERT_EQ(records.size(), 4u);
  const auto& f = records[0];
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0].text, "a");
  EXPECT_EQ(f[1].text, "");  // two TABs are not merged
  EXPECT_EQ(f[2].text, "x\"y");
  EXPECT_TRUE(f[2].quoted);
  EXPECT_EQ(f[3].text, "ab\"c");   // an inner quote written unchanged
  // With no closing quote the next TAB still ends the field, so "z" is a field of its own instead
  // of being swallowed by the open quote.
  EXPECT_EQ(f[4].text, "\"open");  // never closed: taken as written
  EXPECT_FALSE(f[4].quoted);
  EXPECT_EQ(f[5].text, "z");
  // An empty line is a record with one empty field, not a record without fields, so its first
  // field can be read.
  EXPECT_TRUE(records[1].size() == 1 && records[1][0].text.empty());
  EXPECT_EQ(records[2][0].text, "last");
  // The last two arguments limit the records and the fields of a record: with 1 and 2, the field
  // "c" and the line "d" are dropped.
  EXPECT_EQ(readTabRecords("a\tb\tc\nd", 1, 2), (std::vector<TabRecord>{{{"a"}, {"b"}}}));
}

TEST(TabTextTest, WhatAFieldHolds) {
  const Date july1 = Date::fromCivil(2025, 7, 1);
  // Dates are day first and need all three parts, so "2/5" stays a text. Eight digits are tried as
  // year, month and day before they count as a number: 20250701 is a date, but 20251301 has month
  // 13 and remains a number. A day that does not exist, as 31/02/25, leaves the text as written.
  const std::pair<TabField, Value> cases[] = {
      {{"12.5"}, Value(12.5)},
      {{" -3 "}, Value(-3.0)},
      {{"1,234.50"}, Value(1234.5)},
      {{"1.5e3"}, Value(1500.0)},
      {{"1,5"}, Value("1,5")},  // not a group of three
      {{"12.5.1"}, Value("12.5.1")},
      {{"2/5"}, Value("2/5")},
      {{"01/07/25"}, Value(july1)},
      {{"1-7-2025"}, Value(july1)},
      {{"20250701"}, Value(july1)},
      {{"20251301"}, Value(20251301.0)},
      {{"31/02/25"}, Value("31/02/25")},
      {{"1/7/2025 14:05"}, Value(DateTime(july1, 14, 5, 0))},
      {{"01/07/25 02:05:09 PM"}, Value(DateTime(july1, 14, 5, 9))},
      {{"01/07/25 25:00"}, Value("01/07/25 25:00")},
      {{"0123", true}, Value("0123")},  // quoted: a text
      {{std::string("señor"_l1)}, Value(std::string("señor"_l1))},
  };
  for (const auto& [field, expected] : cases) {
    EXPECT_EQ(tabFieldValue(field), expected) << field.text;
  }
  Environment& env = environment();
  // The environment is shared by the whole test program, so the copy must be put back at the end.
  // The checks between are EXPECT and not ASSERT, which would return before that on a mismatch.
  const Environment saved = env;
  env.decimal_point = ',';
  env.thousands_separator = '.';
  EXPECT_EQ(tabFieldValue({"-1.234,5"}), Value(-1234.5));
  // With the signs exchanged the comma is the decimal point, and a separator of thousands cannot
  // follow it, so the field is a text.
  EXPECT_EQ(tabFieldValue({"1,234.5"}), Value("1,234.5"));
  env = saved;
}

// The tests work through the procedures on one global session that outlives the fixture, hence the
// xuse call on both sides of a test.
class FromExcelTest : public ::testing::Test {
 protected:
  void SetUp() override { callProcedure("xuse"); }
  void TearDown() override { callProcedure("xuse"); }

  std::string file(const std::string& bytes) {
    // The number in the name keeps several inputs of one test apart. Binary mode writes line ends
    // exactly as given, and the unnamed stream closes the file at the end of its statement, before
    // the path is handed out.
    const auto p = dir_ / ("in" + std::to_string(++n_) + ".txt");
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  WorkSession& session() { return WorkSession::global(); }
  // Looked up at each call and not kept, so that a test sees the table of its latest import.
  WorkTable& table() { return session().requireTable(); }
  // Every row, each cell as its value.
  std::vector<std::vector<Value>> rows() {
    std::vector<std::vector<Value>> out;
    table().forEachRow([&](std::size_t r) {
      auto& row = out.emplace_back();
      for (std::size_t c = 0; c < table().columnCount(); ++c) row.push_back(table().value(r, c));
    });
    return out;
  }

  test::TempDir dir_;
  int n_ = 0;
};

TEST_F(FromExcelTest, ColumnsFromTheFirstTwoLines) {
  const std::string text45(45, 'x');
  ASSERT_TRUE(callProcedure("fromexcel",
                            {file(std::string("Fecha de emisión\tImporte\tNombre\tLargo\r\n"_l1) +
                                  "01/07/25\t12.5\tAna\t" + text45 + "\r\n\r\n")})
                  .logical());
  const Descriptions& d = *session().descriptions();
  ASSERT_EQ(d.mitope, 4);
  // Names are cut to 10 characters, which makes FECHA_DE_E of "Fecha de emisión". Types come from
  // the second line: a number gives N 14.4 whatever its digits, and a text gives C 30 or its own
  // length if longer, here 45.
  const std::tuple<std::string, std::string, int, int> expected[] = {{"FECHA_DE_E", "D", 8, 0},
                                                                     {"IMPORTE", "N", 14, 4},
                                                                     {"NOMBRE", "C", 30, 0},
                                                                     {"LARGO", "C", 45, 0}};
  for (int i = 0; i < 4; ++i) {
    const auto& def = d.definition(i);
    EXPECT_EQ(std::tie(def.name, def.type, def.width, def.decimals),
              std::tie(std::get<0>(expected[i]), std::get<1>(expected[i]), std::get<2>(expected[i]),
                       std::get<3>(expected[i])));
  }
  // One row and the blank row of the empty line, standing on the first.
  ASSERT_EQ(table().rowCount(), 2u);
  EXPECT_EQ(table().currentRow(), 0u);
  // xvalue reads the current row, so this also depends on the import standing on the first one.
  // The column is found although its name is given in small letters.
  EXPECT_EQ(callProcedure("xvalue", {"importe"}), Value(12.5));
  for (std::size_t c = 0; c < 4; ++c) EXPECT_TRUE(table().value(1, c).empty());
}

TEST_F(FromExcelTest, RowsUntilTheFirstEmptyOne) {
  // A line of blanks and zeros ends the import although data follows; cells
  // take their column's type; a longer text widens its column.
  callProcedure("fromexcel", {file("n\tt\td\n"
                                   "1\tuno\t02/01/25\n"
                                   "texto 7\t12.75\t03/01/2025 10:00\n"
                                   "0\t  \t\n"
                                   "5\tcinco\t04/01/25\n")});
  // "texto 7" in the numeric column gives 0, not 7; "12.75" stays a text under the C column, and
  // the date column drops the time 10:00. The line of zeros and blanks accounts for a single blank
  // row at the end.
  EXPECT_EQ(rows(),
            (std::vector<std::vector<Value>>{
                {Value(1.0), Value(padRight("uno", 30)), Value(Date::fromCivil(2025, 1, 2))},
                {Value(0.0), Value(padRight("12.75", 30)), Value(Date::fromCivil(2025, 1, 3))},
                {Value(0.0), Value(std::string(30, ' ')), Value(Date())}}));
  // Without a final empty line the blank row still ends the table; a text
  // longer than line 2's widens the column.
  const std::string long_text(40, 'L');
  callProcedure("fromexcel", {file("a\n\"x\"\n\"" + long_text + "\"")});
  EXPECT_EQ(session().descriptions()->definition(0).width, 40);
  EXPECT_EQ(rows(), (std::vector<std::vector<Value>>{{Value("x" + std::string(39, ' '))},
                                                     {Value(long_text)},
                                                     {Value(std::string(40, ' '))}}));
}

TEST_F(FromExcelTest, FilesThatGiveNoTableLeaveTheWorkTable) {
  // A good import comes first, giving column A and two rows, the value and the blank one. The
  // checks at the end look for exactly this table after all the failed attempts.
  callProcedure("fromexcel", {file("a\n1\n")});
  EXPECT_FALSE(callProcedure("fromexcel", {(dir_ / "missing.txt").string()}).logical());
  EXPECT_FALSE(callProcedure("fromexcel", {file("")}).logical());
  // Here data follows, but a first line with nothing except blank headings names no column.
  EXPECT_FALSE(callProcedure("fromexcel", {file("\t \t\n1\n")}).logical());
  // Two headings with one name after the cut to 10 characters.
  EXPECT_THROW(callProcedure("fromexcel", {file("Importe total\tImporte totalizado\n1\t2\n")}),
               Error);
  EXPECT_EQ(session().descriptions()->definition(0).name, "A");
  EXPECT_EQ(table().rowCount(), 2u);
}

// Files that are not delimited text are refused with the reason, before
// the work table is touched; the name is found without regard to case.
TEST_F(FromExcelTest, WhatIsNotDelimitedTextIsRefusedWithItsReason) {
  callProcedure("fromexcel", {file("a\n1\n")});
  ASSERT_EQ(mkfifo((dir_ / "tubo.txt").c_str(), 0600), 0);
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {file(std::string("\x09\0\x04\0\x02\0\x10\0", 8)), "un byte nulo en la l\xEDnea 1"},
      {file("a\tb\r\n1\t2\r\n3\t" + std::string("4\0", 2)), "un byte nulo en la l\xEDnea 3"},
      {file("\xFF\xFE" + std::string("a\0\n\0", 4)), "UTF-16"},
      {(dir_ / "tubo.txt").string(), "No es un archivo"},
      {(dir_ / "falta.txt").string(), "No existe el archivo"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(callProcedure("fromexcel", {c.file}).logical()) << c.file;
    EXPECT_NE(lastFailure().find(c.reason), std::string::npos) << c.file << ": " << lastFailure();
  }
  EXPECT_EQ(session().descriptions()->definition(0).name, "A");
  EXPECT_EQ(table().rowCount(), 2u);

  std::ofstream(dir_ / "DATOS.TXT") << "b\n2\n";
  EXPECT_TRUE(callProcedure("fromexcel", {(dir_ / "datos.txt").string()}).logical());
  EXPECT_EQ(session().descriptions()->definition(0).name, "B");
}

// A read that fails half-way (here read(2) of a folder, which opens but
// cannot be read) is a failure with the system's reason, never an
// exception past the import nor a short table taken for the file.
TEST_F(FromExcelTest, AFailedReadIsAFailureWithItsReason) {
  callProcedure("fromexcel", {file("a\n1\n")});
  Status imported;
  ASSERT_NO_THROW(imported = importTabDelimited(dir_.path()));
  EXPECT_EQ(imported.kind(), FailureKind::kIo);
  EXPECT_NE(imported.reason().find("No se pudo leer " + dir_.path().string()), std::string::npos)
      << imported.reason();
  EXPECT_EQ(session().descriptions()->definition(0).name, "A");
}

// Only the lines up to the first without content are read: a file of 128 MB
// after an empty third line costs the memory of two rows. In a child, whose
// peak memory is its own.
TEST_F(FromExcelTest, ALargeFileCostsTheMemoryOfItsRowsNotOfTheFile) {
  const auto big = dir_ / "grande.txt";
  {
    std::ofstream out(big, std::ios::binary);
    out << "a\tb\n1\t2\n\n";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 128; ++i) out << block << '\n';
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const bool imported = callProcedure("fromexcel", {big.string()}).logical();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long grown_kib = after.ru_maxrss - before.ru_maxrss;
    _exit(!imported ? 3 : table().rowCount() != 2 ? 4 : grown_kib > 32 * 1024 ? 5 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: not imported, 4: wrong rows, 5: memory grew past 32 MiB";
}

TEST_F(FromExcelTest, ATxtExportUnderAHeadingLineReadsBack) {
  // Values that a careless reading would change: inner quotes, letters outside ASCII, leading
  // blanks, an empty date and small or negative numbers.
  const std::vector<std::vector<Value>> data = {
      {Value(std::string("Peña \"el Ñandú\""_l1)), Value(-1234.56),
       Value(Date::fromCivil(2025, 7, 1))},
      {Value(std::string("  sangría"_l1)), Value(0.5), Value(Date())},
      {Value("ZOE"), Value(-0.01), Value(Date::fromCivil(1999, 12, 31))},
  };
  callProcedure("xbegin");
  callProcedure("xnewatt", {"nombre", "C", 30});
  callProcedure("xnewatt", {"importe", "N", 12, 2});
  callProcedure("xnewatt", {"fecha", "D", 8});
  callProcedure("xend");
  for (const auto& row : data) {
    // xappe must come before the xreplace calls, which fill the row it adds.
    callProcedure("xappe");
    callProcedure("xreplace", {"nombre", row[0]});
    callProcedure("xreplace", {"importe", row[1]});
    callProcedure("xreplace", {"fecha", row[2]});
  }
  const auto exported = dir_ / "datos.txt";
  callProcedure("xexport", {exported.string(), "TXT"});
  const std::string txt = test::readFile(exported);
  // Inner quotes are written without doubling, so the text ends in two quotes, and the date goes
  // out as eight digits. The reader must accept both forms.
  ASSERT_NE(txt.find(std::string("\"Peña \"el Ñandú\"\"\t-1234.56\t20250701"_l1)),
            std::string::npos)
      << txt;

  // The export has no heading line of its own. Without the one put in front, the first row of data
  // would be taken for the column names.
  callProcedure("fromexcel", {file("Nombre\tImporte\tFecha\r\n" + txt)});
  auto back = rows();
  // ASSERT, because the lines below use the last row and index the others. The extra row is the
  // blank one that ends an import.
  ASSERT_EQ(back.size(), data.size() + 1);
  EXPECT_TRUE(back.back()[0].empty() && back.back()[1].empty() && back.back()[2].empty());
  back.pop_back();
  for (std::size_t r = 0; r < data.size(); ++r) {
    // The import pads texts to the column width, so trailing blanks are cut before comparing.
    // Leading ones are left, which shows that the indent of the second text survives.
    EXPECT_EQ(std::string(trimRight(back[r][0].text())), data[r][0].text()) << r;
    EXPECT_EQ(back[r][1], data[r][1]) << r;
    EXPECT_EQ(back[r][2], data[r][2]) << r;
  }
}

// Workbooks go to the spreadsheet application, which converts their first
// sheet to delimited text; here a stand-in (a shell script, the setting
// SpreadsheetApp) in place of LibreOffice, and TMPDIR a folder of the test.
class WorkbookImportTest : public FromExcelTest {
 protected:
  void SetUp() override {
    FromExcelTest::SetUp();
    fs::create_directory(dir_ / "tmp");
  }
  void TearDown() override {
    Config::global().set("SpreadsheetApp", "");
    FromExcelTest::TearDown();
  }
  std::string workbook(const std::string& name) {
    std::ofstream(dir_ / name, std::ios::binary) << std::string("PK\x03\x04\x14\0\0\0", 8);
    return (dir_ / name).string();
  }
  // The stand-in: the body runs with the arguments of the conversion.
  void standIn(const std::string& body) {
    const fs::path script = dir_ / "calc.sh";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    ::chmod(script.c_str(), 0755);
    Config::global().set("SpreadsheetApp", script.string());
  }
  std::size_t leftInTmp() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_ / "tmp"), fs::directory_iterator()));
  }
  test::EnvSetTo tmpdir_{"TMPDIR", (dir_ / "tmp").string()};
};

// The conversion's arguments, its private profile and temporary folder
// (both gone afterwards), and the text it wrote read with its own date form.
TEST_F(WorkbookImportTest, TheApplicationConvertsTheFirstSheetInAFolderOfItsOwn) {
  const fs::path seen = dir_ / "seen";
  standIn("for a; do echo \"$a\"; done > '" + seen.string() + "'\n" + "echo \"$TMPDIR\" >> '" +
          seen.string() +
          "'\n"
          "while [ \"$1\" != --outdir ]; do shift; done\nmkdir -p \"$2\"\n"
          "printf '\"Nombre\"\\tFecha\\tImporte\\r\\n\"7\"\\t2025-12-31 10:30:00\\t1,234.5\\r\\n"
          "\"x\"\\t2025-07-01\\t2\\r\\n' > \"$2/libro-Hoja1.txt\"");
  const std::string xlsx = workbook("Libro.xlsx");
  ASSERT_TRUE(callProcedure("fromexcel", {xlsx}).logical()) << lastFailure();

  std::vector<std::string> args;
  std::ifstream in(seen);
  for (std::string line; std::getline(in, line);) args.push_back(line);
  ASSERT_EQ(args.size(), 10u);
  const std::string job = args[0].substr(args[0].find("file://") + 7);
  EXPECT_EQ(args[0], "-env:UserInstallation=file://" + job);
  EXPECT_EQ(fs::path(job).parent_path().parent_path(), dir_ / "tmp");
  EXPECT_EQ(std::vector(args.begin() + 1, args.begin() + 5),
            (std::vector<std::string>{"--headless", "--norestore", "--nologo", "--convert-to"}));
  EXPECT_EQ(args[5], "txt:Text - txt - csv (StarCalc):9,34,1,1,,0,true,,true,false,false,1");
  EXPECT_EQ(args[8], xlsx);
  EXPECT_EQ(fs::path(args[9]).parent_path(), fs::path(job).parent_path());
  EXPECT_EQ(leftInTmp(), 0u);

  const Descriptions& d = *session().descriptions();
  ASSERT_EQ(d.mitope, 3);
  EXPECT_EQ(d.definition(0).type, "C");
  EXPECT_EQ(d.definition(1).type, "D");
  EXPECT_EQ(d.definition(2).type, "N");
  const std::vector<std::vector<Value>> expected = {
      {Value("7"), Value(Date::fromCivil(2025, 12, 31)), Value(1234.5)},
      {Value("x"), Value(Date::fromCivil(2025, 7, 1)), Value(2.0)},
  };
  auto got = rows();
  ASSERT_EQ(got.size(), 3u);
  for (std::size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(std::string(trimRight(got[r][0].text())), expected[r][0].text());
    EXPECT_EQ(got[r][1], expected[r][1]) << r;
    EXPECT_EQ(got[r][2], expected[r][2]) << r;
  }
}

// A conversion that gives no text fails with the reason, naming the
// workbook, and leaves the work table and the temporary folder as they were.
TEST_F(WorkbookImportTest, AConversionWithoutTextIsAFailureWithItsReason) {
  callProcedure("fromexcel", {file("a\n1\n")});
  const struct {
    std::string stand_in;  // empty: the setting names a missing program
    std::string reason;
  } cases[] = {
      {"", "No se encontr\xF3 la aplicaci\xF3n de planillas (LibreOffice)"},
      {"exit 3",
       "Libro.xls: termin\xF3 con el c\xF3"
       "digo 3"},
      {"kill -9 $$",
       "Libro.xls: termin\xF3 por la se\xF1"
       "al 9"},
      {"exit 0", "Libro.xls: no lo convirti\xF3 a texto"},
  };
  const std::string xls = workbook("Libro.xls");
  for (const auto& c : cases) {
    if (c.stand_in.empty()) {
      Config::global().set("SpreadsheetApp", (dir_ / "no-such-calc").string());
    } else {
      standIn(c.stand_in);
    }
    forgetLastFailure();
    EXPECT_FALSE(callProcedure("fromexcel", {xls}).logical()) << c.stand_in;
    EXPECT_NE(lastFailure().find(c.reason), std::string::npos) << lastFailure();
    EXPECT_EQ(leftInTmp(), 0u) << c.stand_in;
  }
  EXPECT_EQ(session().descriptions()->definition(0).name, "A");
  EXPECT_EQ(table().rowCount(), 2u);
}

// The same cells written by openpyxl (.xlsx) and LibreOffice (.ods, .xls)
// give through the real application the work table that their tab-delimited
// text gives.
TEST_F(WorkbookImportTest, WorkbooksGiveTheTableOfTheirTabText) {
  KEX_REQUIRE_READER("openpyxl");
  KEX_REQUIRE_READER("libreoffice");
  const std::string script = R"(
import datetime, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for row in [["Nombre", "Importe", "Fecha de emisión"],
            ["Canción", 12.5, datetime.date(2025, 7, 1)],
            ["7", -3, datetime.datetime(2025, 12, 31, 10, 30)],
            ["Peña", 1234567.125, datetime.date(2024, 2, 29)],
            [],
            ["después", 1, datetime.date(2025, 1, 1)]]:
    ws.append(row)
wb.create_sheet("Otra").append(["x"])
wb.save(sys.argv[1])
)";
  std::ofstream(dir_ / "cells.py") << script;
  const fs::path xlsx = dir_ / "cells.xlsx";
  ASSERT_EQ(test::runCommand("/usr/bin/python3 '" + (dir_ / "cells.py").string() + "' '" +
                             xlsx.string() + "'"),
            0);
  for (const char* kind : {"ods", "xls"}) {
    ASSERT_EQ(test::runCommand(
                  "cd '" + dir_.path().string() + "' && soffice -env:UserInstallation=file://" +
                  (dir_ / "profile").string() + " --headless --norestore --convert-to " + kind +
                  " cells.xlsx >/dev/null 2>&1"),
              0)
        << kind;
  }
  fs::remove_all(dir_ / "profile");

  ASSERT_TRUE(callProcedure("fromexcel", {file(std::string("Nombre\tImporte\tFecha de emisión\r\n"
                                                           "\"Canción\"\t12.5\t01/07/2025\r\n"
                                                           "\"7\"\t-3\t31/12/2025 10:30\r\n"
                                                           "\"Peña\"\t1234567.125\t29/02/2024\r\n"
                                                           "\r\n"
                                                           "\"después\"\t1\t01/01/2025\r\n"_l1))})
                  .logical());
  const auto expected = rows();
  ASSERT_EQ(expected.size(), 4u);
  const Descriptions expected_columns = *session().descriptions();
  for (const char* name : {"cells.xlsx", "cells.ods", "cells.xls"}) {
    callProcedure("xuse");
    ASSERT_TRUE(callProcedure("fromexcel", {(dir_ / name).string()}).logical())
        << name << ": " << lastFailure();
    EXPECT_EQ(rows(), expected) << name;
    const Descriptions& d = *session().descriptions();
    ASSERT_EQ(d.mitope, expected_columns.mitope) << name;
    for (int i = 0; i < d.mitope; ++i) {
      EXPECT_EQ(std::tie(d.definition(i).name, d.definition(i).type, d.definition(i).width),
                std::tie(expected_columns.definition(i).name, expected_columns.definition(i).type,
                         expected_columns.definition(i).width))
          << name << " " << i;
    }
  }
  EXPECT_EQ(leftInTmp(), 0u);
}

// The application is told its profile's place as a file URL: a temporary
// folder whose path has a blank, "#" and "%" still gives the sheet, and the
// profile lands in the job folder (nothing is left beside it).
TEST_F(WorkbookImportTest, ATemporaryFolderWithBlanksAndUrlSignsStillConverts) {
  KEX_REQUIRE_READER("openpyxl");
  KEX_REQUIRE_READER("libreoffice");
  const fs::path odd = dir_ / "mis cosas #1 %41";
  fs::create_directory(odd);
  const fs::path xlsx = dir_ / "libro.xlsx";
  std::ofstream(dir_ / "cells.py") << "import sys, openpyxl\n"
                                      "wb = openpyxl.Workbook()\n"
                                      "wb.active.append(['Nombre', 'Importe'])\n"
                                      "wb.active.append(['x', 12.5])\n"
                                      "wb.save(sys.argv[1])\n";
  ASSERT_EQ(test::runCommand("/usr/bin/python3 '" + (dir_ / "cells.py").string() + "' '" +
                             xlsx.string() + "'"),
            0);
  const test::EnvSetTo tmpdir("TMPDIR", odd.string());
  ASSERT_TRUE(callProcedure("fromexcel", {xlsx.string()}).logical()) << lastFailure();
  const auto got = rows();
  ASSERT_EQ(got.size(), 2u);  // the row, then the blank last row of every import
  EXPECT_EQ(std::string(trimRight(got[0][0].text())), "x");
  EXPECT_EQ(got[0][1], Value(12.5));
  EXPECT_TRUE(fs::is_empty(odd));
}

}  // namespace
}  // namespace kex::worktable
