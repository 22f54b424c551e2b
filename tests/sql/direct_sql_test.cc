// Direct SQL on a real database: SQLite (the unit build) and PostgreSQL
// (the db build) from the same source.
#include "sql/direct_sql.h"

#include <gtest/gtest.h>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "database/db_fixture.h"
#include "runtime/value_text.h"
#include "sql/table_browse.h"
#include "sql/table_name.h"
#include "support/procedure_call.h"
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
  EXPECT_EQ(execSQL("select 1"), -1);
  EXPECT_EQ(prepareSQL("select 1"), -1);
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
  // A bad text fails at prepare, or at the latest when it runs (psqlODBC
  // prepares on the server only then).
  if (prepareSQL("select from where") > 0) {
    EXPECT_LT(execSQL(""), 0);
  }
}

TEST_F(DirectSqlTest, BeginWorkOpensATransactionThatCommitWorkEnds) {
  setupSql("CREATE TABLE pagos (n INTEGER)");
  connectDirect();
  kex::test::RawOdbc other(connectionString());
  callProcedure("beginWork");
  EXPECT_EQ(execSQL("insert into pagos values (1)"), 1);
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM pagos"), "0");
  callProcedure("commitWork");
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM pagos"), "1");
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
  // A table that does not exist shows nothing and reports nothing.
  xbrowse("no_such_table");
  EXPECT_EQ(reading_->browses().size(), shown);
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
