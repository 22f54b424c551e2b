// The pivot-table declarations as they are stored, the rows above a pivot
// table, the summaries, the lines of an axis, and the export's dealings with the user: the status
// texts, the box when no application can be reached, the hand-over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "platform/file_messages.h"
#include "report/cell_workbook.h"
#include "report/part_stream.h"
#include "report/pivot_axis.h"
#include "report/pivot_cache.h"
#include "report/pivot_declarations.h"
#include "report/pivot_sheets.h"
#include "report/pivot_summary.h"
#include "report/report_export.h"
#include "report/report_fixture.h"
#include "report/spreadsheet_app.h"
#include "report/workbook_part.h"
#include "support/procedure_call.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

namespace kex::report {
namespace {

using kex::test::callProcedure;
using namespace kex::literals;

class PivotDeclarationTest : public ::testing::Test {
 protected:
  void SetUp() override { callProcedure("xuse"); }
  void TearDown() override { callProcedure("xuse"); }
};

TEST_F(PivotDeclarationTest, EachProcedureStoresItsRow) {
  callProcedure("xBeginTable", {"A"});
  // All 20 cases go to one table, so each adds the row after the previous one and their order
  // matters. The codes 1 to 4 of xDataField turn into the average, count, maximum and minimum
  // constants, no code means the sum, and -4149 is stored as given. The alignment "d" is stored in
  // upper case.
  const struct {
    const char* procedure;
    std::vector<Value> args;
    std::vector<Value> row;  // field, orientation, value, subtotals, break, kind, item
  } cases[] = {
      {"xRowField", {"zona", true, true}, {"zona", 1, 0, true, true, 1, ""}},
      {"xRowField", {"zona"}, {"zona", 1, 0, false, false, 1, ""}},
      {"xColField", {"mes", Value(), 2}, {"mes", 2, 0, false, false, 2, ""}},
      {"xColField", {"mes"}, {"mes", 2, 0, false, false, 1, ""}},
      {"xPageField", {"vendedor"}, {"vendedor", 3, "", false, false, 1, ""}},
      {"xDataField", {"importe"}, {"importe", 4, kSum, false, false, 1, ""}},
      {"xDataField", {"importe", 1}, {"importe", 4, kAverage, false, false, 1, ""}},
      {"xDataField", {"importe", 2}, {"importe", 4, kCount, false, false, 1, ""}},
      {"xDataField", {"importe", 3}, {"importe", 4, kMax, false, false, 1, ""}},
      {"xDataField", {"importe", 4}, {"importe", 4, kMin, false, false, 1, ""}},
      {"xDataField", {"importe", -4149}, {"importe", 4, -4149, false, false, 1, ""}},
      {"xNumberFormat", {"data", "#,##0.00", 2}, {"data", 0, "#,##0.00", false, false, 1, 2}},
      {"xNumberFormat", {"data", "0"}, {"data", 0, "0", false, false, 1, 0}},
      {"xFieldText", {"zona", "Zona"}, {"zona", 0, "Zona", false, false, 2, ""}},
      {"xFieldAlign", {"zona", "d"}, {"zona", 0, "D", false, false, 3, ""}},
      {"xItemText", {"zona", "Norte", "N."}, {"zona", 0, "N.", false, false, 20, "Norte"}},
      {"xItemHidden", {"zona", "Sur"}, {"zona", 0, "", false, false, 21, "Sur"}},
      {"xFieldHidden", {"mes"}, {"mes", 0, "", false, false, 22, ""}},
      {"xFieldBlankLine", {"zona", true}, {"zona", 0, "", false, true, 23, ""}},
      {"xNewField", {"x", 1, 7, "s", Value(), Value(), "i"}, {"x", 1, 7, true, false, 1, "i"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.procedure);
    callProcedure(c.procedure, c.args);
    // The field array is fetched again after each call. It starts with 6 rows and must hold 20 in
    // the end, so an array kept from an earlier round might not be the one the table now holds.
    auto fields =
        PivotDeclarations::global().tables()->get(Value(1), Value(3)).as<util::KexArray>();
    ++n;
    std::vector<Value> row;
    for (int col = 1; col <= 7; ++col) row.push_back(fields->get(Value(n), Value(col)));
    EXPECT_EQ(row, c.row);
    // Column 4 of the table's row counts the fields in use; the number of rows in the array does
    // not tell that.
    EXPECT_EQ(PivotDeclarations::global().tables()->get(Value(1), Value(4)), Value(n));
  }
  // read() returns the declarations as structs, and must give one field per call, without spare
  // rows of the array.
  EXPECT_EQ(PivotDeclarations::global().read()[0].fields.size(), std::size(cases));
}

TEST_F(PivotDeclarationTest, FieldBeforeAnyTableIsAnErrorAndXuseDropsThemAll) {
  EXPECT_THROW(callProcedure("xRowField", {"zona"}), kex::Error);
  callProcedure("xBeginTable", {"A"});
  callProcedure("xRowField", {"zona"});
  // xuse drops the tables together with their fields, so the next field has no table to go to and
  // fails just as the first call did.
  callProcedure("xuse");
  EXPECT_EQ(PivotDeclarations::global().count(), 0);
  EXPECT_FALSE(PivotDeclarations::global().tables());
  EXPECT_THROW(callProcedure("xRowField", {"zona"}), kex::Error);
}

TEST(PivotRowsAboveTest, TextsNameAndCellComment) {
  // In the first case the header takes row 1, row 2 stays empty, the title takes row 3 and the
  // name row 4; with one empty row after them 5 rows are inserted, and the group ends at row 4. A
  // cell comment in row 6 contributes only its first line and gets no empty row after it, so both
  // numbers are 6.
  const struct {
    const char *what, *header, *title, *name, *comment, *cell;
    int cell_row;
    std::vector<std::pair<int, std::string>> lines;  // row, text
    int inserted, group_last;
  } cases[] = {
      {"header, title and name", "H", "T", "A", "", "", 0, {{1, "H"}, {3, "T"}, {4, "A"}}, 5, 4},
      {"name alone", "", "", "A", "", "", 0, {{1, "A"}}, 2, 1},
      {"header and name", "H", "", "A", "", "", 0, {{1, "H"}, {3, "A"}}, 4, 3},
      {"comment", "", "", "", "uno\ndos", "", 0, {{1, "uno"}, {2, "dos"}}, 3, 2},
      {"cell comment below", "H", "", "", "", "c\nsecond", 6, {{1, "H"}, {6, "c"}}, 6, 6},
      {"nothing", "", "", "", "", "", 0, {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    worktable::Descriptions d;
    d.micab = c.header;
    d.mitit = c.title;
    d.mitxt = c.comment;
    d.mitxtcell = c.cell;
    d.mirow = c.cell_row;
    d.micol = 2;
    const RowsAbove a = rowsAbove(d, c.name, 1);
    std::vector<std::pair<int, std::string>> lines;
    // Only row and text are compared, so a change to any other member of a line goes unnoticed
    // here.
    for (const auto& l : a.lines) lines.emplace_back(l.row, l.text);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(a.inserted, c.inserted);
    EXPECT_EQ(a.group_last, c.group_last);
  }
}

TEST(PivotSummaryTest, FunctionsOverNumbersAndOtherValues) {
  Summary s;
  // Eight numbers with the sum 40 and the mean 5. Their squared distances from the mean are 9, 1,
  // 1, 1, 0, 0, 4 and 16, which add up to 32.
  for (double v : {2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0}) {
    SourceCell c;
    c.kind = SourceCell::Kind::kNumber;
    c.number = v;
    s.add(c);
  }
  SourceCell text;
  text.kind = SourceCell::Kind::kText;
  text.text = "x";
  s.add(text);
  s.add(SourceCell{});  // empty: not counted
  EXPECT_EQ(s.result(kSum), 40);
  EXPECT_EQ(s.result(kAverage), 5);
  EXPECT_EQ(s.result(kCount), 9);  // every value that is not empty
  EXPECT_EQ(s.result(-4169), 8);   // the numbers only
  EXPECT_EQ(s.result(kMax), 9);
  EXPECT_EQ(s.result(kMin), 2);
  EXPECT_DOUBLE_EQ(*s.result(-4156), 2);  // population standard deviation
  // The sample variance divides the 32 by 7, one less than the count. The deviation above divides
  // by all 8 and takes the root of 4.
  EXPECT_DOUBLE_EQ(*s.result(-4164), 32.0 / 7);
  // The result is an optional, so a summary without values is told apart from one whose average is
  // 0.
  EXPECT_FALSE(Summary().result(kAverage));  // an average of nothing shows nothing
}

// The lines of an axis as "type items repeat", "!" after a page break.
std::vector<std::string> lines(const std::vector<AxisEntry>& entries) {
  std::vector<std::string> out;
  for (const AxisEntry& e : entries) {
    const char* type[] = {"item", "subtotal", "grand", "blank"};
    std::string s = type[static_cast<int>(e.type)];
    for (std::uint32_t i : e.items) s += " " + std::to_string(i);
    s += " r" + std::to_string(e.repeat) + (e.break_after ? "!" : "");
    out.push_back(s);
  }
  return out;
}

// Date serials as the cache's ISO date-times, the seconds rounded, over
// the whole calendar (four-digit years from 0100 to 9999).
TEST(PivotCacheTest, DateTimesAsTheCacheHoldsThem) {
  const std::pair<double, const char*> cases[] = {
      {45658, "2025-01-01T00:00:00"},
      {45658.5, "2025-01-01T12:00:00"},
      {45658 + 3723.4 / 86400, "2025-01-01T01:02:03"},
      {-657375, "0100-03-01T00:00:00"},
      {2958465 + 86399.0 / 86400, "9999-12-31T23:59:59"},
      // Half a second before midnight rounds into the next day, never to
      // "T24:00:00", which is no time of day (XML Schema's dateTime).
      {45658 + 86399.6 / 86400, "2025-01-02T00:00:00"},
  };
  for (const auto& [serial, expected] : cases) {
    EXPECT_EQ(cacheDateTime(serial), expected) << serial;
    CacheDateTimeText text;
    EXPECT_EQ(cacheDateTime(serial, text), expected) << serial;
  }
}

// Field 0 holds "Sur" and "Norte" (items 0 and 1), field 1 the numbers 2
// and 1: both fields show their items in the other order.
TEST(PivotAxisTest, ItemsInOrderThenSubtotalBlankLineAndBreakOfEachOuterItem) {
  std::vector<CacheField> fields(2);
  fields[0].items = {{SourceCell::Kind::kText, "Sur"}, {SourceCell::Kind::kText, "Norte"}};
  fields[1].items = {{SourceCell::Kind::kNumber, "", 2}, {SourceCell::Kind::kNumber, "", 1}};
  const ItemRanks ranks = rankItems(fields);
  const std::vector<std::vector<std::uint32_t>> leaves = {{0, 0}, {1, 0}, {1, 1}};
  std::vector<AxisField> axis = {{0, true, true, false}, {1, true, false, false}};
  const std::set<int> blank_lines = {0, 1};

  // The inner field gets its blank lines but no subtotal.
  const std::vector<std::string> rows = {"item 1 1 r0",  "blank 1 1 r1",  "item 1 0 r1",
                                         "blank 1 0 r1", "subtotal 1 r0", "blank 1 r0!",
                                         "item 0 0 r0",  "blank 0 0 r1",  "subtotal 0 r0",
                                         "blank 0 r0!",  "grand r0"};
  EXPECT_EQ(lines(layOutAxis(axis, leaves, ranks, {true, true, &blank_lines})), rows);

  // On the column axis no blank lines nor breaks; a descending outer field.
  axis[0].descending = true;
  const std::vector<std::string> columns = {"item 0 0 r0", "subtotal 0 r0", "item 1 1 r0",
                                            "item 1 0 r1", "subtotal 1 r0"};
  EXPECT_EQ(lines(layOutAxis(axis, leaves, ranks, {false, false, &blank_lines})), columns);

  // No field on the axis: one line of all the rows, none without rows.
  EXPECT_EQ(lines(layOutAxis({}, {{}}, ranks, {true, true, nullptr})),
            std::vector<std::string>{"item r0"});
  EXPECT_TRUE(layOutAxis({}, {}, ranks, {true, true, nullptr}).empty());
  EXPECT_TRUE(layOutAxis(axis, {}, ranks, {true, true, nullptr}).empty());
}

class ReportHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<ui::ScriptedUi>();
    screen_ = owned.get();
    previous_ = ui::install(std::move(owned));
  }
  void TearDown() override {
    setWorkbookOpener({});
    Config::global().clear();
    callProcedure("xuse");
    ui::install(std::move(previous_));
  }
  ui::ScriptedUi* screen_ = nullptr;
  std::unique_ptr<ui::Ui> previous_;
  kex::test::TempDir dir_;  // The report folder lies in a temporary folder of the test's own, never
  // in the /tmp that the other test processes share.
  const kex::test::EnvSetTo tmpdir_{"TMPDIR", dir_.path().string()};
};

TEST_F(ReportHandOverTest, StatusTextsWhileThreePivotTablesAreBuilt) {
  std::filesystem::path opened;
  // The first function answers whether the application can be reached, the second receives the
  // path of the finished workbook. Here it only notes the path, so no program is started.
  setWorkbookOpener({[] { return true; },
                     [&](const std::filesystem::path& p) {
                       opened = p;
                       return true;
                     }});
  test::declareSales(test::threeRows());
  for (const char* name : {"A", "B", "C"}) {
    callProcedure("xBeginTable", {name});
    callProcedure("xRowField", {"nombre"});
    callProcedure("xDataField", {"importe"});
  }
  callProcedure("xexport", {"Reporte", "mse", "nombre"});
  // One numbered text appears per declared table, and the closing empty text clears the status
  // line. The accented texts are compared in Latin-1, hence the conversion.
  EXPECT_EQ(screen_->statuses(),
            (std::vector<std::string>{"Intentando abrir Microsoft Excel...",
                                      std::string("Enviando información a Microsoft Excel..."_l1),
                                      std::string("Creando tablas dinámicas..."_l1),
                                      std::string("Creando tabla dinámica 1/3"_l1),
                                      std::string("Creando tabla dinámica 2/3"_l1),
                                      std::string("Creando tabla dinámica 3/3"_l1), ""}));
  ASSERT_TRUE(std::filesystem::is_regular_file(opened));
  struct stat folder;
  ASSERT_EQ(::stat(opened.parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);  // private to the user
  EXPECT_TRUE(screen_->messages().empty());
  // The export leaves the workbook and its folder in place for the application to read, so the
  // test has to delete them.
  std::filesystem::remove_all(opened.parent_path());
}

TEST_F(ReportHandOverTest, UnreachableApplicationShowsTheBoxAndBuildsNothing) {
  // The path lies in the test's own temporary folder, where nothing of that name exists, so the
  // start is bound to fail.
  Config::global().set("SpreadsheetApp", (dir_.path() / "no-such-program").string());
  test::declareSales(test::threeRows());
  callProcedure("xexport", {"Reporte", "MSE"});
  ASSERT_EQ(screen_->messages().size(), 1u);
  const ui::MessageBox& box = screen_->messages()[0].box;
  EXPECT_EQ(box.text, std::string("Imposible abrir aplicación Microsoft Excel"_l1));
  EXPECT_EQ(box.title, "KEX");
  EXPECT_EQ(box.icon, ui::Icon::kInformation);
  EXPECT_EQ(box.buttons, ui::Buttons::kOk);
  // The list stops at the first text: no sending text follows, which shows that the export gave up
  // before building.
  EXPECT_EQ(screen_->statuses(), (std::vector<std::string>{"Intentando abrir Microsoft Excel..."}));
}

// The setting's program gets the workbook as its last argument, after its
// own arguments, and is not waited for.
TEST_F(ReportHandOverTest, TheSettingsProgramReceivesTheWorkbook) {
  const std::filesystem::path script = dir_ / "open.sh", copy = dir_ / "copia.xlsx";
  // The copy appears whole or not at all, so the test never reads half of it.
  std::ofstream(script) << "#!/bin/sh\ncp \"$2\" \"$1.part\" && mv \"$1.part\" \"$1\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  Config::global().set("SpreadsheetApp", script.string() + " " + copy.string());
  test::declareSales(test::threeRows());
  callProcedure("xexport", {"Reporte", "MSE"});
  for (int i = 0; i < 200 && !std::filesystem::exists(copy); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(kex::test::readFile(copy).substr(0, 2), "PK");
  EXPECT_TRUE(screen_->messages().empty());
}

}  // namespace
}  // namespace kex::report

namespace kex::report {
namespace {

TEST_F(ReportHandOverTest, CellByCellWorkbook) {
  std::filesystem::path opened;
  setWorkbookOpener({[] { return true; },
                     [&](const std::filesystem::path& p) {
                       opened = p;
                       return true;
                     }});
  EXPECT_THROW(callProcedure("xceldas", {1, 1, "x"}), kex::Error);  // before xcreate
  callProcedure("xcreate");
  // Arguments are row, column and value. Row 2 is written before row 1 and column 3 before column
  // 1, so cells need not arrive in sheet order.
  callProcedure("xceldas", {2, 1, "texto"});
  callProcedure("xceldas", {1, 3, 12.5});
  callProcedure("xceldas", {1, 1, Date::fromCivil(2025, 7, 1)});
  callProcedure("xceldas", {1, 2, Date()});  // nothing
  // Four calls but three cells: the empty date stores none.
  EXPECT_EQ(requireOleapp().size(), 3u);
  // Rows count from 1.
  EXPECT_THROW(callProcedure("xceldas", {0, 1, "x"}), kex::Error);
  callProcedure("xshow");
  EXPECT_TRUE(std::filesystem::is_regular_file(opened));
  callProcedure("xquit");
  EXPECT_THROW(callProcedure("xceldas", {1, 1, "x"}), kex::Error);
  std::filesystem::remove_all(opened.parent_path());

  // With the application out of reach xcreate itself fails, so no workbook is begun that could not
  // be shown later.
  setWorkbookOpener({[] { return false; }, nullptr});
  EXPECT_THROW(callProcedure("xcreate"), kex::Error);
}

// The failures that reach the user, in Spanish: a procedure called before
// its set-up, and the system's reason when a workbook's file or a part's
// spool file cannot be made, or when the deflated body of a large part
// cannot be written (its worker's failure reaches the writer).
TEST(ReportFailureTextsTest, ReachTheUserInSpanish) {
  const auto reason = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const kex::Error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  callProcedure("xuse");
  kex::test::TempDir dir;
  const std::filesystem::path missing = dir.path() / "no-existe";
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] {
         callProcedure("xceldas", {1, 1, "x"});
       },
       "No existe la variable 'OLEAPP': falta llamar a xcreate"},
      {[] { callProcedure("xRowField", {"zona"}); },
       "No existe la variable '_KEXTABLAS': falta llamar a xBeginTable"},
      {[&] { PartStream part(missing / "sheet1.xml"); }, "No se puede crear " +
                                                             (missing / "sheet1.xml").string() +
                                                             ": no existe el archivo o la carpeta"},
      {[] {
         PartStream part("/dev/full");
         const std::string row(1000, 'x');
         for (int i = 0; i < 4000; ++i) part.raw(row);
         part.finish();
       },
       "No se puede escribir /dev/full: " + platform::msg::systemError(ENOSPC)},
  };
  for (const auto& [call, expected] : cases) EXPECT_EQ(reason(call), expected);

  // libzip's failure, with the system's reason in Spanish.
  Workbook book(dir.path());
  book.addSheet();
  const std::string saved = reason([&] { book.save(missing / "libro.xlsx"); });
  EXPECT_EQ(saved.rfind("No se puede ", 0), 0u) << saved;
  EXPECT_NE(saved.find((missing / "libro.xlsx").string() + ": no se pudo "), std::string::npos)
      << saved;
  EXPECT_NE(saved.find(": no existe el archivo o la carpeta"), std::string::npos) << saved;
}

}  // namespace
}  // namespace kex::report
