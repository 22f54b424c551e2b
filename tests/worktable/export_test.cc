// xexport: the delimited text layout byte for byte, the format codes, the
// field list, the row limits and the safe replacement of files. What outside
// readers make of the sheet files is in conformance_test.cc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "base/error.h"
#include "base/latin1.h"
#include "runtime/error_handler.h"
#include "runtime/registry.h"
#include "support/procedure_call.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"
#include "table/dbf_file.h"
#include "worktable/dbf_export.h"
#include "worktable/export_view.h"
#include "worktable/fixed_text.h"
#include "worktable/sheet_cells.h"
#include "worktable/work_session.h"
#include "worktable/workspace.h"

namespace kex::worktable {
namespace {

using namespace kex::literals;
namespace fs = std::filesystem;

using test::callProcedure;

// Drives the work table and xexport through callProcedure, by procedure name as a program would,
// and compares the files read back from a temporary folder, mostly byte for byte. The procedures
// share one global session: a table is declared with xbegin, xnewatt and xend in that order, then
// xappe adds a row and the xreplace calls after it fill that row. Tests that look at the screen or
// the printer put a ScriptedUi in front and hand the previous one back afterwards. A few tests
// skip the procedures and check the parts below them: number formatting, DBF field names and sheet
// cells.
class ExportTest : public ::testing::Test {
 protected:
  // With no argument xuse leaves no work table open. Run on both sides of a test, it keeps a
  // table, its rows or its index from reaching the next one through the global session.
  void SetUp() override { callProcedure("xuse"); }
  void TearDown() override { callProcedure("xuse"); }

  std::string path(const std::string& name) { return (dir_ / name).string(); }
  // Exports the current work table and returns the file's bytes. The name needs its extension:
  // xexport adds one to a name without it, and the read below looks for the name exactly as given.
  // Without a field list all columns go out in declared order.
  std::string exported(const std::string& name, const std::string& code,
                       const std::string& fields = "") {
    callProcedure("xexport", {path(name), code, fields});
    return test::readFile(dir_ / name);
  }
  // nombre C 6, importe N 9.2, fecha D, activo L
  void declare() {
    // xnewatt is refused outside a declaration, so it has to stand between xbegin and xend; the
    // rows come only after xend.
    callProcedure("xbegin");
    callProcedure("xnewatt", {"nombre", "C", 6});
    callProcedure("xnewatt", {"importe", "N", 9, 2});
    callProcedure("xnewatt", {"fecha", "D", 8});
    callProcedure("xnewatt", {"activo", "L", 1});
    callProcedure("xend");
  }
  // The xreplace calls write to the row xappe has just added, so xappe must come first. Expects
  // the four columns of declare().
  void row(const Value& nombre, double importe, Date fecha, bool activo) {
    callProcedure("xappe");
    callProcedure("xreplace", {"nombre", nombre});
    callProcedure("xreplace", {"importe", importe});
    callProcedure("xreplace", {"fecha", fecha});
    callProcedure("xreplace", {"activo", activo});
  }

  test::TempDir dir_;
};

TEST_F(ExportTest, TxtRowIsExactlyTheLayout) {
  callProcedure("xbegin");
  callProcedure("xnewatt", {"c", "C", 4});
  callProcedure("xnewatt", {"n", "N", 6, 2});
  callProcedure("xnewatt", {"d", "D", 8});
  callProcedure("xend");
  callProcedure("xappe");
  callProcedure("xreplace", {"c", "AB  "});
  callProcedure("xreplace", {"n", 12.5});
  callProcedure("xreplace", {"d", Date::fromCivil(2025, 7, 1)});
  EXPECT_EQ(exported("a.txt", "TXT"), "\"AB\"\t12.50\t20250701\r\n");
}

TEST(FixedText, NumbersWithTheirDecimals) {
  // The cases cover rounding (0.05 to one decimal is 0.1), a small negative that rounds to zero
  // and loses its sign (-0.0004 gives 0.000), and numbers too long for the room: 1.5e51 with four
  // decimals would take 52 digits, a point and four more, 57 characters before the sign.
  struct Case {
    double n;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 0, "0"},
      {0, 3, "0.000"},
      {-7, 0, "-7"},
      {12.5, 2, "12.50"},
      {-0.25, 2, "-0.25"},
      {0.05, 1, "0.1"},
      {999999, 0, "999999"},
      {-99999.999, 3, "-99999.999"},
      {1234567.5, 0, "1234568"},
      {1e17, 0, "100000000000000000"},
      {-0.0004, 3, "0.000"},
      {1e-17, 18, "0.000000000000000010"},
      // No fixed form within the room: the shortest form that reads back.
      {1e300, 2, "1e+300"},
      {-1.5e51, 4, "-1.5e+51"},
  };
  for (const auto& c : cases) {
    char buf[48];
    // The text's extent comes from what formatFixed returns, so the comparison does not depend on
    // a terminating zero in the buffer.
    EXPECT_EQ(std::string(buf, formatFixed(c.n, c.decimals, buf)), c.text) << c.n;
  }
}

TEST_F(ExportTest, DelimitedTextCases) {
  declare();
  // The leading blank stays and the inner quote is written as it is, not doubled. The empty date
  // becomes an empty field, seen as two tabs in a row in the expected text.
  row(" a\"b", -3.456, Date(), true);
  row("ñandú"_l1, 0, Date::fromCivil(1999, 12, 31), false);
  row("", 123456.78, Date::fromCivil(2000, 1, 2), false);
  EXPECT_EQ(exported("b.txt", "txt"),
            "\" a\"b\"\t-3.46\t\tT\r\n"
            "\"" +
                std::string("ñandú"_l1) +
                "\"\t0.00\t19991231\tF\r\n"
                "\"\"\t123456.78\t20000102\tF\r\n");
  // TXB puts one blank between fields where TXT puts a tab. The list also sets the column order,
  // and the blank after its comma is not part of the name.
  EXPECT_EQ(exported("c.txt", "TXB", "activo, nombre"),
            "T \" a\"b\"\r\nF \"" + std::string("ñandú"_l1) + "\"\r\nF \"\"\r\n");
  // Rows go out in index order.
  callProcedure("xindexon", {"importe"});
  EXPECT_EQ(exported("d.txt", "TXT", "importe"), "-3.46\r\n0.00\r\n123456.78\r\n");
}

// A separator inside a text stays inside its quotes, as written: a TAB in a
// "TXT" field, a blank in a "TXB" one, between words or leading; only the
// trailing blanks go.
TEST_F(ExportTest, SeparatorsInsideATextStayInItsQuotes) {
  callProcedure("xbegin");
  callProcedure("xnewatt", {"t", "C", 12});
  callProcedure("xnewatt", {"n", "N", 3});
  callProcedure("xend");
  for (const char* text : {"a\tb", "  de la  ", "x \t y\t", "\t"}) {
    callProcedure("xappe");
    callProcedure("xreplace", {"t", text});
    callProcedure("xreplace", {"n", 7});
  }
  const std::string rows =
      "\"a\tb\"|7\r\n"
      "\"  de la\"|7\r\n"
      "\"x \t y\t\"|7\r\n"
      "\"\t\"|7\r\n";
  for (const auto& [code, separator] : {std::pair{"TXT", "\t"}, std::pair{"TXB", " "}}) {
    std::string want = rows;
    for (std::size_t at; (at = want.find('|')) != std::string::npos;)
      want.replace(at, 1, separator);
    EXPECT_EQ(exported(std::string("sep.") + code, code), want) << code;
  }
}

// The Excel formats' texts are cp1252: every Latin-1 byte goes out as it is
// but for the five that cp1252 leaves undefined, which Python's codec names.
TEST(SheetCells, Cp1252TextsLoseOnlyTheBytesPythonsCodecLacks) {
  const std::string out = test::pythonCp1252Bytes();
  std::string bytes(256, '\0');
  for (int b = 0; b < 256; ++b) bytes[static_cast<std::size_t>(b)] = static_cast<char>(b);
  toCp1252(bytes);
  std::istringstream in(out);
  for (int b = 0; b < 256; ++b) {
    int want = -1;
    ASSERT_TRUE(in >> want) << out;
    EXPECT_EQ(static_cast<unsigned char>(bytes[static_cast<std::size_t>(b)]), want) << "byte " << b;
  }
}

TEST_F(ExportTest, DelimitedTextOfDoubleAndCurrencyColumns) {
  // Columns as a FoxPro table brings them: B keeps its declared decimals, Y
  // has four, and neither has a width that bounds its numbers.
  callProcedure("xbegin");
  // Eighteen decimals let 1e-17 appear as digits instead of rounding to zero, while -2.5 is filled
  // with zeros to the same length. In the Y column 12.34567 rounds to 12.3457, and 1.5e51 falls
  // back to the exponent form.
  callProcedure("xnewatt", {"b", "B", 8, 18});
  callProcedure("xnewatt", {"y", "Y", 8});
  callProcedure("xend");
  callProcedure("xappe");
  callProcedure("xreplace", {"b", 1e-17});
  callProcedure("xreplace", {"y", 1.5e51});
  callProcedure("xappe");
  callProcedure("xreplace", {"b", -2.5});
  callProcedure("xreplace", {"y", 12.34567});
  EXPECT_EQ(exported("by.txt", "TXT"),
            "0.000000000000000010\t1.5e+51\r\n-2.500000000000000000\t12.3457\r\n");
}

TEST_F(ExportTest, ALineWiderThanTheWriteBufferIsWrittenWhole) {
  // 5,000 full text columns of 254 characters: one line of 1.3 MB, more
  // than the write buffer holds.
  callProcedure("xbegin");
  for (int i = 0; i < 5000; ++i) callProcedure("xnewatt", {"c" + std::to_string(i), "C", 254});
  callProcedure("xend");
  callProcedure("xappe");
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    // The column number plus 250 letters makes 251 to 254 characters, so nothing is cut, and the
    // number in front shows which column went astray if the pieces of the line are mixed up.
    const std::string text = std::to_string(i) + std::string(250, 'x');
    callProcedure("xreplace", {"c" + std::to_string(i), text});
    // A tab follows each column but the last, which is followed by the line end.
    want += "\"" + text.substr(0, 254) + "\"" + (i < 4999 ? "\t" : "\r\n");
  }
  EXPECT_EQ(exported("wide.txt", "TXT"), want);
}

TEST_F(ExportTest, DbfFieldNamesAreCutToTenCharactersAndKeptApart) {
  callProcedure("xbegin");
  callProcedure("xnewatt", {"descripcion_larga", "C", 5});
  callProcedure("xnewatt", {"descripcion_corta", "C", 5});
  callProcedure("xnewatt", {"precio", "N", 8, 2});
  callProcedure("xend");
  // Built straight on the session's table, so the names can be checked before a file is written.
  const ExportView view(*WorkSession::global().table(), WorkSession::global().descriptions(), "");
  const auto fields = dbfFields(view);
  ASSERT_EQ(fields.size(), 3u);
  // Both long names cut to ten characters are DESCRIPCIO. The first keeps it; the second gives up
  // its last letter for a number, so it stays within ten: DESCRIPCI1.
  EXPECT_EQ(fields[0].name, "DESCRIPCIO");
  EXPECT_EQ(fields[1].name, "DESCRIPCI1");
  EXPECT_EQ(fields[2].name, "PRECIO");
  EXPECT_EQ(fields[2].width, 8);
  EXPECT_EQ(fields[2].decimals, 2);
  callProcedure("xappe");
  callProcedure("xexport", {path("n.dbf"), "DBF"});
  // A DBF header takes 32 bytes and the first field descriptor follows it, starting with the name;
  // hence ten characters from offset 32.
  EXPECT_EQ(test::readFile(dir_ / "n.dbf").substr(32, 10), "DESCRIPCIO");

  // A column the field list names again gets the next number after its
  // own name, not after the number the previous copy got.
  const ExportView again(*WorkSession::global().table(), WorkSession::global().descriptions(),
                         "precio,precio,precio,descripcion_larga,descripcion_larga");
  std::vector<std::string> names;
  for (const auto& f : dbfFields(again)) names.push_back(f.name);
  // PRECIO has room, so its number is appended; a name already ten characters long has its last
  // letter replaced instead. The third precio is PRECIO2, not PRECIO11.
  EXPECT_EQ(names,
            (std::vector<std::string>{"PRECIO", "PRECIO1", "PRECIO2", "DESCRIPCIO", "DESCRIPCI1"}));
}

// Column names that are no DBF field name get one derived from them; the
// table is exported, never refused.
TEST_F(ExportTest, DbfFieldNamesAreMadeValid) {
  // Accented letters lose the accent, other characters a field name cannot hold become an
  // underscore, and a name starting with a digit or an underscore gets an X in front. The order of
  // the cases matters: "año" takes ANO first, so the later column ANO has to become ANO1.
  const struct {
    std::string_view column;
    std::string field;
  } cases[] = {{"año"_l1, "ANO"}, {"a b", "A_B"},        {"1col", "X1COL"},
               {"x-y", "X_Y"},    {"_x", "X_X"},         {"Ñandú_añejo"_l1, "NANDU_ANEJ"},
               {"ANO", "ANO1"},   {"año_x"_l1, "ANO_X"}, {"mes/año"_l1, "MES_ANO"}};
  callProcedure("xbegin");
  for (const auto& c : cases) callProcedure("xnewatt", {std::string(c.column), "C", 3});
  callProcedure("xend");
  callProcedure("xappe");
  callProcedure("xreplace", {"a b", "ok"});
  callProcedure("xexport", {path("names.dbf"), "DBF"});
  auto t = table::DbfFile::open(dir_ / "names.dbf");
  ASSERT_EQ(t.fields().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(t.fields()[i].name, cases[i].field) << latin1ToUtf8(cases[i].column);
  }
  // Record 0, field 1 is the column "a b", found under its derived name A_B; the text comes back
  // filled to the width of 3.
  EXPECT_EQ(t.value(0, 1).text(), "ok ");
}

// A field name that dBASE does not take but other writers do ("_X") comes
// back from the table and goes out again under a valid name.
TEST_F(ExportTest, ATableWithAFieldStartingWithAnUnderscoreExportsBackToDbf) {
  // One field _X C 2 and one record "ab", as another program wrote it.
  std::string header(32, '\0');
  // The version byte, then the record count at 4, the header length at 8 (32 for the header, 32
  // for one descriptor and 1 for the terminator: 65) and the record length at 10 (the deletion
  // flag and two characters: 3). The lengths fit in one byte, so the high bytes stay zero.
  header[0] = 0x03;
  header[4] = 1;
  header[8] = 32 + 32 + 1;
  header[10] = 1 + 2;
  std::string field(32, '\0');
  // In the descriptor the name starts at 0, the type is at 11 and the width at 16.
  field.replace(0, 2, "_X");
  field[11] = 'C';
  field[16] = 2;
  // The carriage return ends the descriptors, the blank marks the record as not deleted, "ab" is
  // its field and 0x1A ends the file.
  std::ofstream(dir_ / "ajena.dbf", std::ios::binary) << header << field << "\r ab\x1A";
  ASSERT_TRUE(callProcedure("xDBFtoCursor", {path("ajena.dbf")}).logical());
  callProcedure("xexport", {path("vuelta.dbf"), "DBF"});
  auto t = table::DbfFile::open(dir_ / "vuelta.dbf");
  ASSERT_EQ(t.fields().size(), 1u);
  EXPECT_EQ(t.fields()[0].name, "X_X");
  EXPECT_EQ(t.value(0, 0).text(), "ab");
}

TEST_F(ExportTest, NameWithoutExtensionGetsTheFormatsOne) {
  declare();
  row("x", 1, Date(), true);
  // The added extension is in lower case, which a file system that tells case apart would show.
  callProcedure("xexport", {path("plain"), "TXT"});
  EXPECT_TRUE(fs::exists(dir_ / "plain.txt"));
  callProcedure("xexport", {path("hoja"), "XLS"});
  EXPECT_TRUE(fs::exists(dir_ / "hoja.xls"));
}

TEST_F(ExportTest, UnknownCodeWritesNothingAndKeepsTheOldFile) {
  declare();
  row("x", 1, Date(), true);
  std::ofstream(dir_ / "old.dat") << "keep";
  // DAT is no code here even though the file carries that extension: the code alone decides, and
  // it is refused before the file is touched.
  for (const char* code : {"DAT", "XLSX", "CSV"}) {
    try {
      callProcedure("xexport", {path("old.dat"), code});
      ADD_FAILURE() << code << " was accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kSyntax);
    }
  }
  EXPECT_EQ(test::readFile(dir_ / "old.dat"), "keep");
  // The old file is the only entry in the folder, so a refused export leaves no temporary file
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(ExportTest, CodesIgnoreLetterCase) {
  declare();
  row("x", 1, Date(), true);
  const std::string upper = exported("u.xls", "XLS");
  EXPECT_EQ(exported("l.xls", "xls"), upper);
  EXPECT_EQ(exported("m.xls", "Xls"), upper);
  // The record type 0x0009 and the length 4, both little-endian. The explicit count is needed
  // because the literal holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(upper.substr(0, 4), std::string("\x09\x00\x04\x00", 4));  // BIFF2 BOF
}

TEST_F(ExportTest, AnEmptyCodeIsExcel5AndReplacesAnOldFile) {
  declare();
  row("x", 1, Date(), true);
  std::ofstream(dir_ / "e.xls") << "an older file";
  const std::string empty_code = exported("e.xls", "");
  EXPECT_EQ(empty_code.substr(0, 8), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");  // OLE2
  // The same file again under the code and under blanks (the sheet takes
  // the file's name, so the name stays).
  EXPECT_TRUE(exported("e.xls", "XL5") == empty_code);
  EXPECT_TRUE(exported("e.xls", "  ") == empty_code);
}

TEST_F(ExportTest, AReplacedFileKeepsItsPermissions) {
  declare();
  row("x", 1, Date(), true);
  for (const char* code : {"TXT", "XLS", "XL5", "WK1"}) {
    const fs::path file = dir_ / (std::string("private.") + code);
    std::ofstream(file) << "old";
    // A file put in place by a rename brings its own permissions along, so the old file's have to
    // be carried over to it; otherwise a private file could become readable by others after an
    // export.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    callProcedure("xexport", {file.string(), code});
    EXPECT_NE(test::readFile(file), "old") << code;
    // The mask leaves just the read, write and execute bits to compare.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << code;
  }
}

// Each format keeps its limit on a text, and the export says on the status
// line which column was cut and to how many characters, once.
TEST_F(ExportTest, CutTextsAreNamedOnTheStatusLineOnce) {
  auto owned = std::make_unique<ui::ScriptedUi>();
  // install takes the ownership, so the reference is taken before the move; it is good only while
  // this screen stays installed.
  ui::ScriptedUi& screen = *owned;
  auto previous = ui::install(std::move(owned));
  callProcedure("xbegin");
  callProcedure("xnewatt", {"nombre", "C", 250});
  callProcedure("xnewatt", {"nota", "M", 10});
  callProcedure("xnewatt", {"corto", "C", 5});
  callProcedure("xend");
  // Three rows with the same long texts: a message given for each cut value instead of once per
  // column would show up here.
  for (int i = 0; i < 3; ++i) {
    callProcedure("xappe");
    callProcedure("xreplace", {"nombre", std::string(250, 'n')});
    callProcedure("xreplace", {"nota", std::string(300, 'm')});
    callProcedure("xreplace", {"corto", "abcde"});
  }
  // The lengths are chosen around the limits. 250 characters pass 240 but not 254 or 255, so
  // nombre is named for the Lotus formats alone; 300 pass all three limits; corto is never cut.
  // TXT has no limit here and must say nothing.
  const struct {
    const char* code;
    const char* status;
  } cases[] = {
      {"WK1", "Textos cortados: columna nombre a 240 caracteres, columna nota a 240 caracteres"},
      {"WKS", "Textos cortados: columna nombre a 240 caracteres, columna nota a 240 caracteres"},
      {"XLS", "Textos cortados: columna nota a 255 caracteres"},
      {"XL5", "Textos cortados: columna nota a 255 caracteres"},
      {"DBF", "Textos cortados: columna nota a 254 caracteres"},
      {"TXT", nullptr},
  };
  for (const auto& c : cases) {
    const std::size_t before = screen.statuses().size();
    callProcedure("xexport", {path(std::string("cut.") + c.code), c.code});
    // The statuses pile up over the whole test, so only those added since this export began are
    // compared.
    const std::vector<std::string> shown(screen.statuses().begin() + static_cast<long>(before),
                                         screen.statuses().end());
    if (c.status) {
      EXPECT_EQ(shown, std::vector<std::string>{c.status}) << c.code;
    } else {
      EXPECT_TRUE(shown.empty()) << c.code;
    }
  }
  // The cut text is in the file, as long as the format holds.
  const std::string wk1 = test::readFile(dir_ / "cut.WK1");
  // A Lotus label is an alignment mark, here the apostrophe, then the text and a zero byte. With
  // both ends in the searched string, the text must be exactly 240 characters long.
  EXPECT_NE(wk1.find("'" + std::string(240, 'n') + '\0'), std::string::npos);
  EXPECT_EQ(table::DbfFile::open(dir_ / "cut.DBF").value(0, 1).text(), std::string(254, 'm'));
  ui::install(std::move(previous));
}

// The Excel files say cp1252: the bytes 0x80-0x9F go out as the Windows
// characters there, and the five that cp1252 leaves undefined as '?'
// (a single one made readers refuse the whole file).
TEST_F(ExportTest, ExcelTextsHoldNoByteUndefinedInCp1252) {
  callProcedure("xbegin");
  callProcedure("xnewatt", {"t", "C", 12});
  callProcedure("xend");
  callProcedure("xappe");
  callProcedure("xreplace", {"t", "a\x81\x8D\x8F\x90\x9D\x80\x9Fz"});
  for (const char* code : {"XLS", "XL5"}) {
    const std::string bytes = exported(std::string("c1.") + code, code);
    // The five undefined bytes become five question marks, while 0x80 and 0x9F, which cp1252 does
    // define, pass unchanged.
    EXPECT_NE(bytes.find("a?????\x80\x9Fz"), std::string::npos) << code;
    EXPECT_EQ(bytes.find("\x81"), std::string::npos) << code;
  }
}

// The library's own errors in the work table and the exports are Spanish
// (they were English in some places: "Field width is invalid for column",
// "Cannot replace malos5.xls: Is a directory").
TEST_F(ExportTest, LibraryErrorsAreInSpanish) {
  // A folder under the target's name makes the final replacement fail, for the last case below.
  fs::create_directory(dir_ / "malos5.xls");
  const struct {
    // The calls of a case run in order until one raises the error. The earlier ones only prepare
    // it: a column N 3, for example, is declared and given a row so that 12345 can overflow it.
    std::vector<std::vector<Value>> calls;  // procedure name, then its arguments
    std::string expected;
  } cases[] = {
      {{{"xbegin"}, {"xnewatt", "nombre", "C", 300}, {"xend"}}, "ancho fuera de 1..254"},
      {{{"xbegin"}, {"xnewatt", "n", "N", 3}, {"xend"}, {"xappe"}, {"xreplace", "n", 12345}},
       std::string("Desbordamiento numérico"_l1)},
      {{{"xbegin"}, {"xnewatt", "n", "N", 3}, {"xend"}, {"xappe"}, {"xreplace", "n", "x"}},
       "Tipo de dato incorrecto para la columna n"},
      {{{"xbegin"}, {"xnewatt", "n", "Q", 3}, {"xend"}},
       std::string("Tipo de campo no válido: Q"_l1)},
      {{{"xbegin"}, {"xnewatt", "n", "N", 3}, {"xend"}, {"xvalue", "nada"}},
       "No existe la variable 'NADA'"},
      {{{"xvalue", "n"}}, std::string("la tabla de trabajo no está abierta"_l1)},
      {{{"xnewatt", "n", "N", 3}}, "falta llamar a xbegin"},
      {{{"xbegin", Value(), "Z"}}, std::string("Posición de totales no válida"_l1)},
      {{{"xbegin"}, {"xnewatt", "n", "N", 3}, {"xend"}, {"xseek", 1}},
       std::string("no tiene índice"_l1)},
      {{{"xbegin"}, {"xnewatt", "n", "N", 3}, {"xend"}, {"xexport", path("malos5.xls"), "XLS"}},
       "No se pudo reemplazar " + path("malos5.xls") + ": es una carpeta"},
  };
  for (const auto& c : cases) {
    // Each case starts without a table. A table left by the case before would keep the xvalue case
    // from finding that none is open.
    callProcedure("xuse");
    try {
      for (const auto& call : c.calls) {
        // The first value is the procedure's name; the rest are passed as its arguments.
        callProcedure(call[0].text(), std::vector<Value>(call.begin() + 1, call.end()));
      }
      ADD_FAILURE() << latin1ToUtf8(c.expected) << ": no error";
    } catch (const Error& e) {
      // A part of the message is enough, since more text may stand around it. Both sides are
      // Latin-1 and are turned into UTF-8 just for the failure output.
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
          << latin1ToUtf8(e.what()) << " / " << latin1ToUtf8(c.expected);
    }
  }
}

TEST_F(ExportTest, UnknownFieldIsAnError) {
  declare();
  // One known name in the list does not save the export: the unknown one stops it before the file
  // is created.
  EXPECT_THROW(callProcedure("xexport", {path("f.txt"), "TXT", "nombre,nada"}), Error);
  EXPECT_FALSE(fs::exists(dir_ / "f.txt"));
}

TEST_F(ExportTest, ExportNeedsAnOpenTable) {
  EXPECT_THROW(callProcedure("xexport", {path("n.txt"), "TXT"}), Error);
}

TEST_F(ExportTest, TooManyRowsForTheSheetIsRefusedAndWritesNothing) {
  // The most data rows each sheet format addresses, the heading row apart.
  struct Case {
    const char* code;
    // One less than the sheet's rows, because the headings take the first: 2048, 8192 and 16384
    // give 2047, 8191 and 16383.
    std::size_t max_rows;
  } cases[] = {{"WKS", 2047}, {"WK1", 8191}, {"XLS", 16383}, {"XL5", 16383}};
  for (const auto& c : cases) {
    callProcedure("xbegin");
    callProcedure("xnewatt", {"n", "N", 6});
    callProcedure("xend");
    // Taken again in each round, because the declaration above starts a new, empty table; rows
    // carried over from the previous format would spoil the count.
    auto& t = *WorkSession::global().table();
    // Exactly the limit must still be accepted; the single row added further down is what tips it
    // over.
    t.appendRows(c.max_rows);
    const std::string ok = std::string("full.") + c.code;
    callProcedure("xexport", {path(ok), c.code});
    EXPECT_TRUE(fs::exists(dir_ / ok)) << c.code;

    const std::string big = std::string("big.") + c.code;
    // The old content lets the last check prove that the refusal came before anything was
    // replaced.
    std::ofstream(dir_ / big) << "old";
    t.appendRows(1);
    try {
      callProcedure("xexport", {path(big), c.code});
      ADD_FAILURE() << c.code << ": " << c.max_rows + 1 << " rows accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kFormatLimit);
      EXPECT_NE(std::string(e.what()).find(c.code), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::to_string(c.max_rows)), std::string::npos);
      // Latin-1 like every text inside, not UTF-8 bytes that show as "tÃ­tulos".
      EXPECT_NE(std::string(e.what()).find("máximo"_l1), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("títulos"_l1), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::readFile(dir_ / big), "old");
  }
}

TEST_F(ExportTest, ExportLeavesTheCurrentTableAsItWas) {
  auto& w = Workspace::global();
  declare();
  // With no table selected the export still works on the session's work table, and it must not
  // leave that table selected afterwards.
  w.selectNone();
  callProcedure("xexport", {path("x.txt"), "TXT"});
  EXPECT_EQ(w.current(), "");
  w.open("OTRA");
  w.select("OTRA");
  callProcedure("xexport", {path("x.txt"), "TXT"});
  EXPECT_EQ(w.current(), "OTRA");
  // The workspace is global, so the extra table is closed here to keep it from the tests that
  // follow.
  w.close("OTRA");
}

class ScreenExportTest : public ExportTest {
 protected:
  // The base class clears the session first, then the scripted screen goes in before the rows are
  // made. ui_ is a plain pointer to an object that install now owns.
  void SetUp() override {
    ExportTest::SetUp();
    auto scripted = std::make_unique<ui::ScriptedUi>();
    ui_ = scripted.get();
    previous_ = ui::install(std::move(scripted));
    declare();
    row("uno", 1.5, Date::fromCivil(2025, 7, 1), true);
    row("dos", -20, Date(), false);
  }
  // Puts the real screen back before the session is cleared; ui_ must not be used from here on.
  void TearDown() override {
    ui::install(std::move(previous_));
    ExportTest::TearDown();
  }
  ui::ScriptedUi* ui_ = nullptr;
  std::unique_ptr<ui::Ui> previous_;
};

TEST_F(ScreenExportTest, PrintedListingHasHeadingsAndOneLinePerRow) {
  // Queues the answer for one print dialog. A dialog that finds no answer queued counts as
  // cancelled.
  ui_->choosePrinter({"oficina"});
  callProcedure("xexport", {"", "PRN"});
  ASSERT_EQ(ui_->printed().size(), 1u);
  // Each column is as wide as the larger of its heading and its field: 6, 9, 8 and 6 here, with
  // one blank between. Numbers and their headings are aligned to the right, the rest to the left,
  // and the end of the line is not filled with blanks.
  EXPECT_EQ(ui_->printed()[0],
            (std::vector<std::string>{
                "nombre   importe fecha    activo", "uno         1.50 01/07/25 T",
                "dos       -20.00   /  /   F",  // the empty date
            }));
  ui_->choosePrinter({""});
  callProcedure("xexport", {"", "prn", "activo,nombre"});
  EXPECT_EQ(ui_->printed()[1][0], "activo nombre");
  // The T is filled to the six characters of its heading, and one more blank separates it from the
  // name.
  EXPECT_EQ(ui_->printed()[1][1], "T      uno");
}

TEST_F(ScreenExportTest, APrinterNotReadyRepeatsThePrintingNotTheDialog) {
  ui_->choosePrinter({"oficina"});
  // Two tries fail, each showing its message window, and the third prints. The dialog count of 1
  // proves that the chosen printer is kept between tries.
  ui_->printerNotReady(2);
  ui_->pressKey('r');  // "Reintentar": anything but A
  callProcedure("xexport", {"", "PRN"});
  EXPECT_EQ(ui_->printDialogs(), 1);
  ASSERT_EQ(ui_->printed().size(), 1u);
  EXPECT_EQ(ui_->printed()[0][0], "nombre   importe fecha    activo");
  ASSERT_EQ(ui_->messageWindowTexts().size(), 2u);
  EXPECT_EQ(ui_->messageWindowTexts()[0], kPrinterNotReady);

  ui_->choosePrinter({"oficina"});
  ui_->printerNotReady(1);
  ui_->pressKey('a');  // "Abortar" ends the program
  // The abort leaves the export as a FatalStop, and the count below still shows only the listing
  // printed earlier.
  EXPECT_THROW(callProcedure("xexport", {"", "PRN"}), FatalStop);
  EXPECT_EQ(ui_->printed().size(), 1u);
}

TEST_F(ScreenExportTest, CancelledPrintDialogPrintsNothing) {
  callProcedure("xexport", {"", "PRN"});  // no printer queued: the dialog is cancelled
  EXPECT_TRUE(ui_->printed().empty());
}

TEST_F(ScreenExportTest, ScreenBrowseIsTitledReporte) {
  // The row "dos" was added last, but its -20 sorts before 1.5, so it must be the first row shown.
  callProcedure("xindexon", {"importe"});
  callProcedure("xexport", {"ignored.txt", "SCR", "nombre,importe"});
  ASSERT_EQ(ui_->browses().size(), 1u);
  const auto& b = ui_->browses()[0];
  EXPECT_EQ(b.title, "Reporte");
  EXPECT_EQ(b.font, "Courier New");
  EXPECT_EQ(b.point_size, 9);
  EXPECT_EQ(b.table.headings, (std::vector<std::string>{"nombre", "importe"}));
  ASSERT_EQ(b.table.row_count, 2u);
  EXPECT_EQ(b.table.cell(0, 0), "dos   ");  // index order
  // Cells come already filled to the field's width, six for nombre and nine for importe, with the
  // number aligned to the right.
  EXPECT_EQ(b.table.cell(0, 1), "   -20.00");
  // The name was given without a folder, so a file written by mistake would be in the current one.
  // SCR must write none.
  EXPECT_FALSE(fs::exists("ignored.txt"));
}

TEST_F(ExportTest, FolderSeparatorsAndDrives) {
  declare();
  row("x", 1, Date(), true);
  fs::create_directories(dir_ / "sub");
  // The backslash counts as a folder separator on this platform too, so the file lands inside sub
  // and not under a name containing a backslash.
  callProcedure("xexport", {path("sub") + "\\w.txt", "TXT"});
  EXPECT_TRUE(fs::exists(dir_ / "sub" / "w.txt"));
  // A drive that leads nowhere is an error and is not taken as part of a file name; likewise
  // missing folders are not created on the way.
  EXPECT_THROW(callProcedure("xexport", {"Q:\\nada\\w.txt", "TXT"}), Error);
  EXPECT_THROW(callProcedure("xexport", {path("no/such/folder/w.txt"), "TXT"}), Error);
  EXPECT_THROW(callProcedure("xexport", {"", "TXT"}), Error);
}

}  // namespace
}  // namespace kex::worktable

namespace kex::worktable {
namespace {

// The 1900 date system as the spreadsheet applications count it, with the
// 29 February 1900 that never was; before 1900 a date is its text.
TEST(SheetDates, SerialsAroundTheFirstOfMarch1900) {
  // 28 February is day 31 + 28 = 59. Serial 60 belongs to the day that never was, so 1 March is 61
  // and the dates after it are one higher than a true count of days.
  const struct {
    Date date;
    double serial;
  } cases[] = {{Date::fromCivil(1900, 1, 1), 1},
               {Date::fromCivil(1900, 2, 28), 59},
               {Date::fromCivil(1900, 3, 1), 61},
               {Date::fromCivil(1999, 12, 31), 36525},
               {Date::fromCivil(2025, 7, 1), 45839}};
  for (const auto& c : cases) EXPECT_EQ(spreadsheetSerial(c.date), c.serial) << c.date.iso();

  // A table built directly, without the session: a date column and a date-and-time column, the
  // latter to show that both take the same way out before 1900.
  WorkTable t({{"f", 'D', 8, 0}, {"t", 'T', 8, 0}});
  t.appendRows(2);
  t.mutableColumn(0).setDate(0, Date::fromCivil(1899, 12, 31));
  t.mutableColumn(0).setDate(1, Date::fromCivil(1900, 1, 1));
  t.mutableColumn(1).set(0, Value(DateTime(Date::fromCivil(1492, 10, 12), 10, 0, 0)));
  const SheetCell before = sheetCell(t.column(0), 0);
  EXPECT_EQ(before.kind, SheetCell::Kind::kText);
  EXPECT_EQ(before.label(), "31/12/1899");
  // The cell is copied and the copy read, so a cell that merely pointed into the original's text
  // would be caught.
  const SheetCell copy = before;  // the text travels with the cell
  EXPECT_EQ(copy.label(), "31/12/1899");
  // Only the date is in the text; the ten o'clock of the value is dropped.
  EXPECT_EQ(sheetCell(t.column(1), 0).label(), "12/10/1492");
  // 1 January 1900 is the first date with a serial, so it is stored as the number 1, while the day
  // before it had to be text.
  EXPECT_EQ(sheetCell(t.column(0), 1).kind, SheetCell::Kind::kDate);
  EXPECT_EQ(sheetCell(t.column(0), 1).number, 1);
}

}  // namespace
}  // namespace kex::worktable
