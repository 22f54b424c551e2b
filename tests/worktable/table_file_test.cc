// The work table and table files: the DBF export loaded back with
// xDBFtoCursor, the read-only copies, and xuse on a table file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "base/latin1.h"
#include "runtime/error_handler.h"
#include "runtime/registry.h"
#include "support/procedure_call.h"
#include "support/scripted_ui.h"
#include "support/table_held_elsewhere.h"
#include "support/test_support.h"
#include "table/dbf_file.h"
#include "worktable/work_session.h"

namespace kex::worktable {
namespace {

namespace fs = std::filesystem;
using namespace kex::literals;

using test::callProcedure;

class TableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    callProcedure("xuse");
    callProcedure("xbegin");
    callProcedure("xnewatt", {"codigo", "N", 5});
    callProcedure("xnewatt", {"nombre", "C", 10});
    callProcedure("xnewatt", {"fecha", "D", 8});
    callProcedure("xend");
    for (int i = 1; i <= 5; ++i) {
      callProcedure("xappe");
      callProcedure("xreplace", {"codigo", i * 10});
      callProcedure("xreplace", {"nombre", "N" + std::to_string(i)});
      callProcedure("xreplace", {"fecha", Date::fromCivil(2025, 7, i)});
    }
    file_ = (dir_ / "t.dbf").string();
    callProcedure("xexport", {file_, "DBF"});
  }
  void TearDown() override { callProcedure("xuse"); }
  std::vector<double> codes() {
    std::vector<double> out;
    for (callProcedure("xgoTop"); !callProcedure("xeof").logical(); callProcedure("xskip")) {
      out.push_back(callProcedure("xvalue", {"codigo"}).number());
    }
    return out;
  }
  const WorkTable& table() { return *WorkSession::global().table(); }

  test::TempDir dir_;
  std::string file_;
};

TEST_F(TableFileTest, LoadsAllRowsOrThoseOfTheCondition) {
  callProcedure("xuse");
  ASSERT_TRUE(callProcedure("xDBFtoCursor", {file_}).logical());
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
  callProcedure("xgoTop");
  EXPECT_EQ(callProcedure("xvalue", {"NOMBRE"}).text(), "N1        ");
  EXPECT_TRUE(table().readOnly());
  EXPECT_THROW(callProcedure("xappe"), Error);
  EXPECT_THROW(callProcedure("xreplace", {"codigo", 1}), Error);

  ASSERT_TRUE(
      callProcedure("xDBFtoCursor", {file_, "codigo >= 20 .AND. fecha < {2025-07-05}"}).logical());
  EXPECT_EQ(codes(), (std::vector<double>{20, 30, 40}));
  EXPECT_EQ(WorkSession::global().descriptions(), nullptr);  // descriptions untouched
}

TEST_F(TableFileTest, StructureOnlyGivesAnEmptyWritableTable) {
  ASSERT_TRUE(callProcedure("xDBFtoCursor", {file_, "codigo = 10", true}).logical());
  EXPECT_EQ(table().rowCount(), 0u);
  ASSERT_EQ(table().columnCount(), 3u);
  EXPECT_EQ(table().column(1).definition().name, "NOMBRE");
  EXPECT_EQ(table().column(1).width(), 10);
  callProcedure("xappe");
  callProcedure("xreplace", {"codigo", 7});
  EXPECT_EQ(callProcedure("xvalue", {"codigo"}).number(), 7);
}

TEST_F(TableFileTest, FailuresReturnFalseAndKeepTheTable) {
  const WorkTable* before = WorkSession::global().table();
  EXPECT_FALSE(callProcedure("xDBFtoCursor", {(dir_ / "none.dbf").string()}).logical());
  EXPECT_FALSE(callProcedure("xDBFtoCursor", {file_, "codigo >"}).logical());
  EXPECT_FALSE(callProcedure("xDBFtoCursor", {file_, "nada = 1"}).logical());
  EXPECT_EQ(WorkSession::global().table(), before);
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
  // A file held exclusively by someone else is a failure too, at once.
  auto held = table::DbfFile::open(file_, table::OpenMode::kExclusive);
  EXPECT_FALSE(callProcedure("xDBFtoCursor", {file_}).logical());
}

TEST_F(TableFileTest, DeletedRowsAreLeftOut) {
  {
    auto t = table::DbfFile::open(file_, table::OpenMode::kExclusive);
    t.setDeleted(1, true);
    t.setDeleted(3, true);
  }
  ASSERT_TRUE(callProcedure("xDBFtoCursor", {file_}).logical());
  EXPECT_EQ(codes(), (std::vector<double>{10, 30, 50}));
}

TEST_F(TableFileTest, UseOpensTheFileAndWritesChangesBack) {
  callProcedure("xuse", {file_});
  EXPECT_EQ(WorkSession::global().descriptions(), nullptr);
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
  // Held for exclusive use: nobody else opens it meanwhile.
  EXPECT_THROW(table::DbfFile::open(file_, table::OpenMode::kShared), Error);
  callProcedure("xgoTop");
  callProcedure("xskip");
  callProcedure("xreplace", {"nombre", "CAMBIADO"});
  callProcedure("xappe");
  callProcedure("xreplace", {"codigo", 60});
  callProcedure("xindexon", {"codigo", 1});
  EXPECT_EQ(codes(), (std::vector<double>{60, 50, 40, 30, 20, 10}));
  callProcedure("xuse");

  auto t = table::DbfFile::open(file_, table::OpenMode::kShared);
  ASSERT_EQ(t.recordCount(), 6u);
  EXPECT_EQ(t.value(1, 1).text(), "CAMBIADO  ");
  EXPECT_EQ(t.value(5, 0).number(), 60);
  EXPECT_EQ(t.value(0, 1).text(), "N1        ");
}

TEST_F(TableFileTest, UseOfAMissingFileIsAnErrorAndKeepsTheTable) {
  EXPECT_THROW(callProcedure("xuse", {(dir_ / "none.dbf").string()}), Error);
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
}

// The error handler's wait on a busy file, played by a user who presses no
// key: the other process lets the table go at the handler's second wait.
class ReleasingUi : public ui::ScriptedUi {
 public:
  explicit ReleasingUi(test::TableHeldElsewhere& other) : other_(other) {}
  std::optional<int> waitKey(std::chrono::milliseconds timeout) override {
    if (++waits == 2) other_.release();
    return ScriptedUi::waitKey(timeout);
  }
  int waits = 0;

 private:
  test::TableHeldElsewhere& other_;
};

TEST_F(TableFileTest, XuseOfATableHeldByAnotherProcessWaitsUntilItIsFree) {
  callProcedure("xuse");
  test::TableHeldElsewhere other(file_, table::OpenMode::kExclusive);
  auto owned = std::make_unique<ReleasingUi>(other);
  ReleasingUi& screen = *owned;
  auto previous = ui::install(std::move(owned));

  withErrorHandler([&] { callProcedure("xuse", {file_}); });

  EXPECT_EQ(screen.waits, 2);
  ASSERT_EQ(screen.messageWindowTexts().size(), 2u);
  for (const std::string& text : screen.messageWindowTexts()) {
    EXPECT_NE(text.find("en uso"), std::string::npos) << text;
  }
  EXPECT_TRUE(screen.messages().empty());
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
  callProcedure("xuse");
  ui::install(std::move(previous));
}

// The table file behind the work table is held by this process: exporting
// onto it is an error at once (it waited on its own lock for ever), while
// a table another process holds is still waited for.
TEST_F(TableFileTest, ExportOntoTheOpenWorkTableFileIsAnErrorAtOnce) {
  auto owned = std::make_unique<ui::ScriptedUi>();
  ui::ScriptedUi& screen = *owned;
  screen.setKeyboard(false);
  auto previous = ui::install(std::move(owned));
  ErrorHandlerOptions saved = errorHandlerOptions();
  errorHandlerOptions().wait = std::chrono::milliseconds(1);
  errorHandlerOptions().unattended_retries = 3;

  callProcedure("xuse", {file_});
  for (const char* code : {"DBF", "XLS"}) {
    EXPECT_THROW(withErrorHandler([&] { callProcedure("xexport", {file_, code}); }), ReportedError);
  }
  EXPECT_TRUE(screen.messageWindowTexts().empty());  // no wait for a busy file
  ASSERT_EQ(screen.messages().size(), 2u);
  EXPECT_NE(screen.messages()[0].box.text.find("es la tabla de trabajo abierta"), std::string::npos)
      << screen.messages()[0].box.text;
  // The table file is untouched and still the work table's.
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
  callProcedure("xuse");
  EXPECT_EQ(table::DbfFile::open(file_).recordCount(), 5u);

  // Held by another process it is the busy file the handler waits for.
  {
    test::TableHeldElsewhere other(file_, table::OpenMode::kExclusive);
    callProcedure("xbegin");
    callProcedure("xnewatt", {"x", "C", 1});
    callProcedure("xend");
    EXPECT_THROW(withErrorHandler([&] {
                   callProcedure("xexport", {file_, "DBF"});
                 }),
                 ReportedError);
    EXPECT_FALSE(screen.messageWindowTexts().empty());
  }
  errorHandlerOptions() = saved;
  ui::install(std::move(previous));
}

// xDBFtoCursor says on the status line why it gives false.
TEST_F(TableFileTest, LoadFailuresGiveTheReasonOnTheStatusLine) {
  auto owned = std::make_unique<ui::ScriptedUi>();
  ui::ScriptedUi& screen = *owned;
  auto previous = ui::install(std::move(owned));
  const std::string whole = test::readFile(file_);
  { std::ofstream(dir_ / "corta.dbf", std::ios::binary) << whole.substr(0, whole.size() - 40); }
  const struct {
    std::string file;
    std::string condition;
    const char* reason;
  } cases[] = {{(dir_ / "none.dbf").string(), "", "No existe"},
               {(dir_ / "corta.dbf").string(), "", "cuenta 5 registros"},
               {file_, "nada = 1", "NADA"}};
  for (const auto& c : cases) {
    EXPECT_FALSE(callProcedure("xDBFtoCursor", {c.file, c.condition}).logical()) << c.file;
    ASSERT_FALSE(screen.statuses().empty());
    const std::string& status = screen.statuses().back();
    EXPECT_EQ(status.rfind("No se pudo cargar " + c.file + ": ", 0), 0u) << status;
    EXPECT_NE(upper(status).find(upper(c.reason)), std::string::npos) << status;
  }
  // Tables other programs write beyond what the work table holds (and the
  // DBF export and the write-back could write again): the reason names the
  // field.
  const struct {
    const char* file;
    std::vector<std::pair<std::string, std::string>> fields;  // name, type+width+decimals
    const char* reason;
  } foreign[] = {{"n25.dbf", {{"IMPORTE", "N\x19\x02"}}, "IMPORTE: ancho fuera de 1..20"},
                 {"c255.dbf", {{"TEXTO", "C\xFF\x00"}}, "TEXTO: ancho fuera de 1..254"},
                 {"n54.dbf", {{"TASA", "N\x05\x04"}}, "TASA: decimales"},
                 {"dup.dbf", {{"A", "C\x02\x00"}, {"a", "C\x02\x00"}}, "repetido: A"}};
  for (const auto& t : foreign) {
    std::string header(32, '\0'), descriptors, record = " ";
    for (const auto& [name, layout] : t.fields) {
      std::string d(32, '\0');
      d.replace(0, name.size(), name);
      d[11] = layout[0];
      d[16] = layout[1];
      d[17] = layout[2];
      descriptors += d;
      record += std::string(static_cast<unsigned char>(layout[1]), ' ');
    }
    header[0] = 0x03;
    header[4] = 1;
    header[8] = static_cast<char>(32 + descriptors.size() + 1);
    header[10] = static_cast<char>(record.size() & 0xFF);
    header[11] = static_cast<char>(record.size() >> 8);
    std::ofstream(dir_ / t.file, std::ios::binary) << header << descriptors << "\r" << record;
    EXPECT_FALSE(callProcedure("xDBFtoCursor", {(dir_ / t.file).string()}).logical()) << t.file;
    EXPECT_NE(screen.statuses().back().find(t.reason), std::string::npos)
        << latin1ToUtf8(screen.statuses().back());
  }
  // A damaged table is no work table either: no write-back can shorten it.
  EXPECT_THROW(callProcedure("xuse", {(dir_ / "corta.dbf").string()}), Error);
  EXPECT_EQ(test::readFile(dir_ / "corta.dbf"), whole.substr(0, whole.size() - 40));
  ui::install(std::move(previous));
}

// A table with a memo field is not opened for changes it could not keep.
TEST_F(TableFileTest, XuseRefusesATableWithMemoFieldsNamingTheField) {
  std::string h(32, '\0');
  h[0] = static_cast<char>(0x83);  // dBASE III with memo
  h[4] = 1;
  h[8] = 32 + 2 * 32 + 1;
  h[10] = 1 + 4 + 10;
  std::string code(32, '\0'), memo(32, '\0');
  code.replace(0, 6, "CODIGO");
  code[11] = 'N';
  code[16] = 4;
  memo.replace(0, 5, "NOTAS");
  memo[11] = 'M';
  memo[16] = 10;
  std::ofstream(dir_ / "memo.dbf", std::ios::binary) << h << code << memo << "\r"
                                                     << "    7" << std::string(10, ' ') << "\x1A";
  std::ofstream(dir_ / "memo.dbt", std::ios::binary) << std::string(512, '\0');
  try {
    callProcedure("xuse", {(dir_ / "memo.dbf").string()});
    ADD_FAILURE() << "a memo table opened as the work table";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kArgument);
    EXPECT_NE(std::string(e.what()).find("campo memo NOTAS"), std::string::npos) << e.what();
  }
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));  // the table as it was
  // Reading it stays possible.
  ASSERT_TRUE(callProcedure("xDBFtoCursor", {(dir_ / "memo.dbf").string()}).logical());
  EXPECT_EQ(callProcedure("xvalue", {"codigo"}).number(), 7);
}

// Names differ from the stored file only in letter case: the file is found,
// in any case, also without the extension; two such files are ambiguous.
TEST_F(TableFileTest, TableNamesIgnoreLetterCase) {
  fs::create_directory(dir_ / "Datos");
  fs::copy_file(file_, dir_ / "Datos" / "CLIENTES.DBF");
  for (const char* name :
       {"Datos/CLIENTES.DBF", "datos/clientes.dbf", "DATOS\\Clientes", "datos/clientes"}) {
    callProcedure("xuse");
    EXPECT_TRUE(callProcedure("xDBFtoCursor", {(dir_ / name).string()}).logical()) << name;
    EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50})) << name;
    callProcedure("xuse", {(dir_ / name).string()});
    EXPECT_EQ(table().rowCount(), 5u) << name;
  }
  callProcedure("xuse");
  // An export under another case replaces the stored file, not a second one.
  callProcedure("xbegin");
  callProcedure("xnewatt", {"x", "C", 1});
  callProcedure("xend");
  callProcedure("xexport", {(dir_ / "datos/clientes").string(), "DBF"});
  EXPECT_EQ(table::DbfFile::open(dir_ / "Datos" / "CLIENTES.DBF").fields().size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "Datos"), fs::directory_iterator()), 1);

  fs::copy_file(file_, dir_ / "Datos" / "clientes.dbf");
  fs::copy_file(file_, dir_ / "Datos" / "Clientes.Dbf");
  try {
    callProcedure("xuse", {(dir_ / "datos/CLIENTES.dbf").string()});
    ADD_FAILURE() << "an ambiguous name opened a table";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("más de un archivo"_l1), std::string::npos) << e.what();
  }
}

// One table of field types serves the table file, the work table and the
// DBF export: a field of every type we write comes back the same through
// xDBFtoCursor and out again (a currency field given 2 decimals was written
// with 2, loaded with 4 and exported with 4).
TEST_F(TableFileTest, EveryFieldTypeRoundTripsThroughTheWorkTable) {
  const std::vector<table::Field> given = {
      {"TEXTO", 'C', 254, 0}, {"NUMERO", 'N', 20, 15}, {"FLOTANTE", 'F', 10, 3},
      {"FECHA", 'D', 8, 0},   {"LOGICO", 'L', 1, 0},   {"ENTERO", 'I', 4, 0},
      {"MONEDA", 'Y', 8, 2},  {"MOMENTO", 'T', 8, 0},  {"DOBLE", 'B', 8, 18}};
  { table::DbfFile::create(dir_ / "tipos.dbf", given); }
  const std::vector<table::Field> stored = table::DbfFile::open(dir_ / "tipos.dbf").fields();
  ASSERT_EQ(stored.size(), given.size());
  EXPECT_EQ(stored[6].decimals, 4);  // currency holds 4 implied decimals

  ASSERT_TRUE(callProcedure("xDBFtoCursor", {(dir_ / "tipos.dbf").string()}).logical());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const auto& c = table().column(i).definition();
    EXPECT_EQ(table::Field({c.name, c.type, c.width, c.decimals}), stored[i]) << stored[i].name;
  }
  callProcedure("xexport", {(dir_ / "vuelta.dbf").string(), "DBF"});
  EXPECT_EQ(table::DbfFile::open(dir_ / "vuelta.dbf").fields(), stored);
}

}  // namespace
}  // namespace kex::worktable
