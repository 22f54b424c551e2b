// Direct SQL on a real database: SQLite (the unit build) and PostgreSQL
// (the db build) from the same source.
#include "sql/direct_sql.h"

#include <gtest/gtest.h>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "data/connection_string.h"
#include "database/db_fixture.h"
#include "runtime/failure_report.h"
#include "runtime/value_text.h"
#include "sql/table_browse.h"
#include "sql/table_name.h"
#include "support/procedure_call.h"
#include "support/sheet_reader.h"
#include "worktable/work_session.h"

namespace kex::sql {
namespace {

using kex::test::Backend;
using kex::test::callProcedure;
using kex::test::readFile;
using worktable::WorkSession;

// Reads every cell of a browse while it is open, as a user would see it.
class ReadingUi : public ui::ScriptedUi {
 public:
  void browse(const ui::BrowseRequest& request) override {
    ScriptedUi::browse(request);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t r = 0; r < request.table.row_count; ++r) {
      rows.emplace_back();
      for (std::size_t c = 0; c < request.table.headings.size(); ++c)
        rows.back().push_back(request.table.cell(r, c));
    }
    seen.push_back(std::move(rows));
  }
  std::vector<std::vector<std::vector<std::string>>> seen;
};

class DirectSqlTest : public kex::test::DataStoreTest {
 protected:
  void SetUp() override {
    DataStoreTest::SetUp();
    if (skipped()) return;
    auto reading = std::make_unique<ReadingUi>();
    reading_ = reading.get();
    ui::install(std::move(reading));
    DirectSql::global().reset();
    WorkSession::global().use();
    forgetLastFailure();
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(files_.path());
  }
  void TearDown() override {
    DirectSql::global().reset();
    WorkSession::global().use();
    if (!saved_cwd_.empty()) std::filesystem::current_path(saved_cwd_);
    DataStoreTest::TearDown();
  }
  void connectDirect() {
    Config::global().set("SqlDataSource", connectionString());
    ASSERT_GT(xconnect(), 0);
  }
  bool postgres() const { return backend() == Backend::kPostgres; }
  // The first cell of a one-row result.
  std::string scalar(const std::string& sql) {
    EXPECT_EQ(execSQL(sql), 1) << sql;
    const worktable::WorkTable* t = WorkSession::global().table();
    if (!t || t->rowCount() == 0) return "?";
    return valueText(t->value(0, 0), ValueTextForm::kPrinted);
  }

  ReadingUi* reading_ = nullptr;
  kex::test::TempDir files_;
  std::filesystem::path saved_cwd_;
};

TEST_F(DirectSqlTest, IsdbfTurnsFalseAtTheFirstConnectEvenWhenItFails) {
  EXPECT_TRUE(isdbf());
  EXPECT_EQ(callProcedure("isdbf"), Value(true));
  xdisconn();  // nothing to close
  EXPECT_TRUE(isdbf());

  Config::global().set("SqlDataSource", "KexNoSuchSource");
  Config::global().set("SqlUser", "ana");
  Config::global().set("SqlPassword", "Direct-Pw-4711");
  EXPECT_LT(xconnect(), 0);
  EXPECT_FALSE(isdbf());
  // Only the second attempt speaks: once, with the driver's text and no
  // password.
  ASSERT_EQ(reading_->messages().size(), 1u);
  const ui::MessageBox& box = reading_->messages()[0].box;
  EXPECT_NE(box.text.find("Data source name not found"), std::string::npos) << box.text;
  EXPECT_EQ(box.text.find("Direct-Pw-4711"), std::string::npos);
  EXPECT_EQ(lastFailure(), "xconnect: origen de datos \"KexNoSuchSource\": " + box.text);
  EXPECT_EQ(execSQL("select 1"), -1);
  EXPECT_EQ(lastFailure(),
            "execSQL: no hay conexi\xf3n SQL con el origen de datos \"KexNoSuchSource\"");
  EXPECT_EQ(prepareSQL("select 1"), -1);
  EXPECT_EQ(callProcedure("commitWork"), Value(false));
  EXPECT_EQ(lastFailure().rfind("commitWork: no hay conexi\xf3n SQL", 0), 0u) << lastFailure();
  xdisconn();
  EXPECT_FALSE(isdbf());

  // Not configured at all: negative too, and a message that says so.
  Config::global().clear();
  EXPECT_LT(xconnect(), 0);
  EXPECT_NE(reading_->messages().back().box.text.find("SqlDataSource"), std::string::npos);
}

TEST_F(DirectSqlTest, ASelectBecomesTheWorkTableThatTxtExports) {
  setupSql(
      "CREATE TABLE clientes (codigo INTEGER, nombre VARCHAR(20), saldo NUMERIC(10,2), alta "
      "DATE)");
  // The set-up connection speaks UTF-8 to PostgreSQL; ours reads Latin-1.
  const std::string pena = postgres() ? "Pe\xc3\xb1"
                                        "a"
                                      : "Pe\xf1"
                                        "a";
  setupSql("INSERT INTO clientes VALUES (2, '" + pena +
           "', -3.5, '2025-07-01'), (1, 'Ana', 12.25, NULL)");
  connectDirect();
  EXPECT_FALSE(isdbf());
  EXPECT_EQ(callProcedure("execSQL", {Value("select codigo, nombre, saldo, alta, codigo * 2 "
                                            "from clientes order by codigo")}),
            Value(1));
  const worktable::WorkTable* t = WorkSession::global().table();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->columnCount(), 5u);
  EXPECT_EQ(t->column(0).name(), "codigo");
  EXPECT_EQ(t->column(1).type(), 'C');
  EXPECT_EQ(t->column(1).width(), 20);
  EXPECT_EQ(t->column(3).type(), 'D');
  EXPECT_EQ(t->rowCount(), 2u);

  callProcedure("xexport", {Value("clientes.txt"), Value("TXT"), Value("codigo,nombre,alta")});
  EXPECT_EQ(readFile(files_ / "clientes.txt"),
            "1\t\"Ana\"\t\r\n"
            "2\t\"Pe\xf1"
            "a\"\t20250701\r\n");
  if (postgres()) {
    // NUMERIC keeps its decimals.
    EXPECT_EQ(t->column(2).type(), 'N');
    EXPECT_EQ(t->column(2).decimals(), 2);
    EXPECT_EQ(t->value(1, 2), Value(-3.5));
  }

  // A failing statement leaves the work table as it was.
  EXPECT_LT(execSQL("select * from no_such_table"), 0);
  EXPECT_EQ(WorkSession::global().table(), t);
  // A statement without a result set: 1, the work table untouched.
  EXPECT_EQ(execSQL("update clientes set saldo = 0"), 1);
  EXPECT_EQ(WorkSession::global().table(), t);
}

TEST_F(DirectSqlTest, APreparedStatementRunsAsOftenAsCalled) {
  setupSql("CREATE TABLE marcas (n INTEGER)");
  connectDirect();
  EXPECT_EQ(execSQL(""), -1);  // nothing prepared yet
  EXPECT_EQ(prepareSQL("insert into marcas values (7)"), 1);
  EXPECT_EQ(execSQL(""), 1);
  EXPECT_EQ(execSQL(""), 1);
  EXPECT_EQ(prepareSQL("select count(*) from marcas"), 1);
  EXPECT_EQ(execSQL(""), 1);
  // SQLite gives an expression's column no type: it comes as text.
  EXPECT_EQ(valueText(WorkSession::global().table()->value(0, 0), ValueTextForm::kPrinted), "2");
}

TEST_F(DirectSqlTest, AFailedStatementGivesItsFailureValueAndTheDriversReasonAtOnce) {
  setupSql("CREATE TABLE marcas (n INTEGER)");
  connectDirect();
  // The data source as the reason names it: the database, not the
  // connection string with its password.
  const std::string source =
      "origen de datos \"" + *data::connectionStringValue(connectionString(), "Database") + "\"";
  const std::optional<std::string> password =
      data::connectionStringValue(connectionString(), "PWD");
  struct Case {
    const char* procedure;
    const char* sql;
    std::string driver_text;  // a piece of the driver's message
  };
  const std::vector<Case> cases = {
      {"execSQL", "select * from no_such_table",
       postgres() ? "[42P01] ERROR: relation \"no_such_table\" does not exist"
                  : "[HY000] [SQLite]no such table: no_such_table"},
      {"prepareSQL", "selec bad",
       postgres() ? "[42601] ERROR: syntax error at or near \"selec\""
                  : "[HY000] [SQLite]near \"selec\": syntax error"},
      {"prepareSQL", "insert into marcas values (1, 2)",
       postgres() ? "[42601] ERROR: INSERT has more expressions than target columns"
                  : "[HY000] [SQLite]table marcas has 1 columns but 2 values were supplied"},
      {"execSQL", "insert into marcas values ('x'",
       postgres() ? "[42601] ERROR: syntax error at end of input" : "[HY000] [SQLite]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::size_t shown = reading_->statuses().size();
    EXPECT_EQ(callProcedure(c.procedure, {Value(c.sql)}), Value(-1));
    const std::string& reason = lastFailure();
    EXPECT_EQ(reason.rfind(std::string(c.procedure) + ": " + source + ": ", 0), 0u) << reason;
    EXPECT_NE(reason.find(c.driver_text), std::string::npos) << reason;
    if (password) {
      EXPECT_EQ(reason.find(*password), std::string::npos);
    }
    ASSERT_EQ(reading_->statuses().size(), shown + 1);
    EXPECT_EQ(reading_->statuses().back(), reason);
  }
  // The failed prepare left nothing to run, and nothing ran.
  EXPECT_EQ(execSQL(""), -1);
  EXPECT_EQ(lastFailure(), "execSQL: no hay instrucci\xf3n preparada (prepareSQL)");
  EXPECT_EQ(scalar("select count(*) from marcas"), "0");
}

TEST_F(DirectSqlTest, AWriteThatTouchesNoRowSucceeds) {
  setupSql("CREATE TABLE marcas (n INTEGER)");
  connectDirect();
  forgetLastFailure();
  for (const char* sql : {"delete from marcas", "update marcas set n = 1 where n = 2"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(callProcedure("execSQL", {Value(sql)}), Value(1));
    ASSERT_EQ(prepareSQL(sql), 1);
    EXPECT_EQ(execSQL(""), 1);
    EXPECT_EQ(execSQL(""), 1);
  }
  callProcedure("beginWork");
  EXPECT_EQ(execSQL("delete from marcas"), 1);
  EXPECT_EQ(callProcedure("commitWork"), Value(true));
  EXPECT_EQ(lastFailure(), "");
  EXPECT_TRUE(reading_->statuses().empty());
}

TEST_F(DirectSqlTest, AQueryThatFindsNoRowReplacesTheWorkTableWithAnEmptyOne) {
  setupSql("CREATE TABLE marcas (n INTEGER, nombre VARCHAR(8))");
  setupSql("INSERT INTO marcas VALUES (1, 'uno')");
  connectDirect();
  // Each query first leaves a row in the work table, so that an export
  // after the empty one would show that row if the old table stayed.
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "direct");
    ASSERT_EQ(execSQL("select n from marcas"), 1);
    ASSERT_EQ(WorkSession::global().table()->rowCount(), 1u);
    const std::string empty = "select n, nombre from marcas where n > 1";
    if (prepared) {
      ASSERT_EQ(prepareSQL(empty), 1);
    }
    EXPECT_EQ(execSQL(prepared ? "" : empty), 1);
    const worktable::WorkTable* t = WorkSession::global().table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), 0u);
    ASSERT_EQ(t->columnCount(), 2u);
    EXPECT_EQ(t->column(1).name(), "nombre");
    callProcedure("xexport", {Value("vacio.txt"), Value("TXT")});
    EXPECT_EQ(readFile(files_ / "vacio.txt"), "");
  }
}

// A NUMERIC(p, s) column is p + 2 wide: room for the sign and the point
// beside its p digits (and the zero before the point when s = p), so that the most negative value
// of the column keeps every digit in a table file (read back by a reader we did not write).
// SQLite's driver describes these columns as DOUBLE: they come as B, whose
// binary double keeps the same values.
TEST_F(DirectSqlTest, DecimalColumnsHoldTheirMostNegativeValueInATableFile) {
  KEX_REQUIRE_READER("dbfread");
  setupSql(
      "CREATE TABLE saldos (a NUMERIC(10,2), b NUMERIC(18,4), c NUMERIC(5,0), d NUMERIC(3,3))");
  setupSql(
      "INSERT INTO saldos VALUES (-99999999.99, -12345678901234.5, -99999, -0.999), "
      "(0, 0, 0, 0)");
  connectDirect();
  ASSERT_EQ(execSQL("select a, b, c, d from saldos order by a"), 1);
  callProcedure("xexport", {Value("saldos.dbf"), Value("DBF")});
  EXPECT_EQ(kex::test::readSheet(files_ / "saldos.dbf", "dbfread", "--fields"),
            postgres() ? "A,N,12,2\nB,N,20,4\nC,N,7,0\nD,N,6,3\n"
                       : "A,B,8,4\nB,B,8,4\nC,B,8,4\nD,B,8,4\n");
  EXPECT_EQ(kex::test::readSheet(files_ / "saldos.dbf", "dbfread"),
            "s:A,s:B,s:C,s:D\n"
            "n:-99999999.99,n:-12345678901234.5,n:-99999,n:-0.999\n"
            "n:0,n:0,n:0,n:0\n");
}

// Texts longer than the piece the driver hands over at a time come whole,
// also right at the piece's bounds; accented letters keep their byte.
TEST_F(DirectSqlTest, LongTextsComeWholeThroughEveryPiece) {
  setupSql("CREATE TABLE notas (n INTEGER, texto TEXT)");
  connectDirect();
  const std::vector<std::size_t> lengths = {0, 1, 4094, 4095, 4096, 4097, 8190, 8191, 10000, 70000};
  std::vector<std::string> texts;
  for (std::size_t length : lengths) {
    std::string text;
    // No period shorter than the text: a piece repeated or dropped shows.
    for (std::size_t i = 0; text.size() < length; ++i)
      text += std::to_string(i) + (i % 7 == 0 ? "\xf1" : "-");
    text.resize(length);
    texts.push_back(text);
    ASSERT_EQ(
        execSQL("insert into notas values (" + std::to_string(texts.size()) + ", '" + text + "')"),
        1)
        << lastFailure();
  }
  ASSERT_EQ(execSQL("select n, texto from notas order by n"), 1) << lastFailure();
  const worktable::WorkTable* t = WorkSession::global().table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->column(1).type(), 'M');
  ASSERT_EQ(t->rowCount(), texts.size());
  for (std::size_t r = 0; r < texts.size(); ++r) {
    SCOPED_TRACE(lengths[r]);
    const std::string got = t->value(r, 1).text();
    EXPECT_EQ(got.size(), texts[r].size());
    EXPECT_TRUE(got == texts[r]);  // not printed: 70000 characters
  }
}

// beginWork takes the write lock at once on SQLite: while its transaction
// is open another writer is refused (no wait past its own timeout), and
// after commitWork it writes. PostgreSQL locks the rows written: the other
// writer of the same row fails at its lock timeout, one of another row goes
// on.
TEST_F(DirectSqlTest, AnotherWriterWaitsForTheOpenTransaction) {
  setupSql("CREATE TABLE pagos (n INTEGER, monto INTEGER)");
  setupSql("INSERT INTO pagos VALUES (1, 10), (2, 20)");
  connectDirect();
  // The other user never waits long: a lock it cannot have fails at once.
  kex::test::RawOdbc other(postgres() ? connectionString() : connectionString() + "Timeout=1;");
  if (postgres()) {
    ASSERT_EQ(other.exec("SET lock_timeout = '1ms'"), "");
  }
  ASSERT_TRUE(beginWork()) << lastFailure();
  if (postgres()) {
    ASSERT_EQ(execSQL("update pagos set monto = 11 where n = 1"), 1) << lastFailure();
    EXPECT_EQ(other.exec("UPDATE pagos SET monto = 12 WHERE n = 1").rfind("55P03", 0), 0u);
    EXPECT_EQ(other.exec("UPDATE pagos SET monto = 22 WHERE n = 2"), "");
  } else {
    // Before this transaction has written anything.
    EXPECT_NE(other.exec("UPDATE pagos SET monto = 22 WHERE n = 2").find("database is locked"),
              std::string::npos);
    ASSERT_EQ(execSQL("update pagos set monto = 11 where n = 1"), 1) << lastFailure();
  }
  EXPECT_EQ(other.scalar("SELECT monto FROM pagos WHERE n = 1"), "10");
  ASSERT_TRUE(commitWork()) << lastFailure();
  EXPECT_EQ(other.scalar("SELECT monto FROM pagos WHERE n = 1"), "11");
  EXPECT_EQ(other.exec("UPDATE pagos SET monto = 12 WHERE n = 1"), "");
  EXPECT_EQ(other.scalar("SELECT monto FROM pagos WHERE n = 1"), "12");
}

TEST_F(DirectSqlTest, BeginWorkOpensATransactionThatCommitWorkEnds) {
  setupSql("CREATE TABLE pagos (n INTEGER)");
  connectDirect();
  kex::test::RawOdbc other(connectionString());
  EXPECT_EQ(callProcedure("beginWork"), Value(true));
  EXPECT_EQ(execSQL("insert into pagos values (1)"), 1);
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM pagos"), "0");
  EXPECT_EQ(callProcedure("commitWork"), Value(true));
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM pagos"), "1");
}

TEST_F(DirectSqlTest, AFailingCommitGivesFalseWithItsReasonAndLeavesNoTransaction) {
  // The child row's parent is checked only at the commit.
  setupSql("CREATE TABLE padres (id INTEGER PRIMARY KEY)");
  setupSql(
      "CREATE TABLE hijos (padre INTEGER REFERENCES padres (id) DEFERRABLE INITIALLY DEFERRED)");
  connectDirect();
  if (!postgres()) {
    ASSERT_EQ(execSQL("pragma foreign_keys = on"), 1);
  }
  kex::test::RawOdbc other(connectionString());
  ASSERT_TRUE(beginWork());
  ASSERT_EQ(execSQL("insert into hijos values (9)"), 1);
  EXPECT_EQ(callProcedure("commitWork"), Value(false));
  const std::string reason = lastFailure();
  EXPECT_EQ(reason.rfind("commitWork: origen de datos", 0), 0u) << reason;
  EXPECT_NE(reason.find("no se confirm\xf3 la transacci\xf3n: "), std::string::npos) << reason;
  EXPECT_NE(reason.find(postgres() ? "[23503] ERROR: insert or update on table \"hijos\""
                                   : "FOREIGN KEY constraint failed"),
            std::string::npos)
      << reason;
  EXPECT_EQ(reading_->statuses().back(), reason);

  // Nothing of it was kept, no lock is held, and the next transaction is a
  // transaction of its own that commits.
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM hijos"), "0");
  EXPECT_EQ(other.exec("INSERT INTO padres VALUES (5)"), "");
  ASSERT_TRUE(beginWork()) << lastFailure();
  EXPECT_EQ(execSQL("insert into hijos values (5)"), 1);
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM hijos"), "0");
  EXPECT_TRUE(commitWork()) << lastFailure();
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM hijos"), "1");
}

#ifdef KEX_TEST_BACKEND_POSTGRES
// SQLite has no isolation levels to set.
TEST_F(DirectSqlTest, BeginWorkSetsTheIsolationLevelInsideTheTransaction) {
  // Every new transaction of this database is serializable unless told
  // otherwise; a level set before "begin work" would be lost.
  pg_->exec("ALTER DATABASE " + pg_->name() +
            " SET default_transaction_isolation = 'serializable'");
  connectDirect();
  EXPECT_EQ(scalar("show transaction_isolation"), "serializable");
  beginWork();
  EXPECT_EQ(scalar("show transaction_isolation"), "read uncommitted");
  commitWork();
  beginWork(true);
  EXPECT_EQ(scalar("show transaction_isolation"), "read committed");
  commitWork();
  EXPECT_EQ(scalar("show transaction_isolation"), "serializable");
}
#else
TEST_F(DirectSqlTest, BeginWorkOnABusyDatabaseGivesFalseWithItsReason) {
  setupSql("CREATE TABLE pagos (n INTEGER)");
  connectDirect();
  kex::test::RawOdbc other(connectionString());
  ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), "");  // the other one holds the write lock
  EXPECT_EQ(callProcedure("beginWork"), Value(false));
  EXPECT_NE(lastFailure().find("beginWork: origen de datos"), std::string::npos) << lastFailure();
  EXPECT_NE(
      lastFailure().find("no se inici\xf3 la transacci\xf3n: [HY000] [SQLite]database is locked"),
      std::string::npos)
      << lastFailure();
  ASSERT_EQ(other.exec("ROLLBACK"), "");
  EXPECT_TRUE(beginWork()) << lastFailure();
  EXPECT_TRUE(commitWork()) << lastFailure();
}
#endif

TEST_F(DirectSqlTest, XbrowseShowsOnlyTablesNamedByAnIdentifier) {
  setupSql("CREATE TABLE clientes (codigo INTEGER, nombre VARCHAR(10))");
  setupSql("INSERT INTO clientes VALUES (1, 'Ana')");
  connectDirect();
  const std::string schema = postgres() ? "public" : "main";
  for (const std::string& name :
       std::vector<std::string>{"clientes", "  CLIENTES ", schema + ".clientes"}) {
    SCOPED_TRACE(name);
    callProcedure("xbrowse", {Value(name)});
    ASSERT_FALSE(reading_->seen.empty());
    EXPECT_EQ(reading_->seen.back(), (std::vector<std::vector<std::string>>{{"1", "Ana"}}));
    EXPECT_EQ(reading_->browses().back().title, std::string(trim(name)));
  }
  const std::size_t shown = reading_->browses().size();
  for (const std::string name :
       {"clientes; drop table clientes", "o'brien", "mis clientes", "clientes--", "\"clientes\"",
        "1clientes", "a..b", "a.b.c.d", ""}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(xbrowse(name), kex::Error);
  }
  EXPECT_EQ(reading_->browses().size(), shown);
  EXPECT_EQ(execSQL("select count(*) from clientes"), 1);  // still there
  // A table that does not exist shows nothing; the status line says why.
  xbrowse("no_such_table");
  EXPECT_EQ(reading_->browses().size(), shown);
  EXPECT_EQ(lastFailure().rfind("xbrowse: origen de datos", 0), 0u) << lastFailure();
  EXPECT_NE(lastFailure().find("no_such_table"), std::string::npos) << lastFailure();
  EXPECT_EQ(reading_->statuses().back(), lastFailure());
}

TEST_F(DirectSqlTest, XbrowseWithLocalTablesOpensTheTableFile) {
  // A table file made by the work table's own DBF export.
  setupSql("CREATE TABLE t (codigo INTEGER, nombre VARCHAR(10))");
  setupSql("INSERT INTO t VALUES (5, 'Luis')");
  connectDirect();
  ASSERT_EQ(execSQL("select codigo, nombre from t"), 1);
  callProcedure("xexport", {Value("socios.dbf"), Value("DBF")});
  DirectSql::global().reset();
  ASSERT_TRUE(isdbf());
  xbrowse("socios");
  ASSERT_EQ(reading_->seen.size(), 1u);
  EXPECT_EQ(reading_->seen[0], (std::vector<std::vector<std::string>>{{"5", "Luis"}}));
}

TEST(TableNameTest, QuotesAndFoldsAsTheSystemStoresNames) {
  EXPECT_EQ(quoteTableName("Clientes", IdentifierCase::kLower), "\"clientes\"");
  EXPECT_EQ(quoteTableName(" ventas.Clientes ", IdentifierCase::kUpper), "\"VENTAS\".\"CLIENTES\"");
  EXPECT_EQ(quoteTableName("Cli_2", IdentifierCase::kAsWritten, "`"), "`Cli_2`");
  EXPECT_EQ(quoteTableName("x", IdentifierCase::kAsWritten, ""), "x");
  EXPECT_EQ(quoteTableName(std::string(129, 'a'), IdentifierCase::kAsWritten), std::nullopt);
  EXPECT_EQ(quoteTableName("a.\"b\"", IdentifierCase::kAsWritten), std::nullopt);
}

}  // namespace
}  // namespace kex::sql
