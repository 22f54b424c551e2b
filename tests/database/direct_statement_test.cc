// Direct statements on a connection of their own: texts run as written,
// their result sets described and read value by value. Built twice, for
// SQLite (unit) and PostgreSQL (db).
#include "data/direct_statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_fixture.h"

namespace kex::test {
namespace {

using namespace kex::data;

constexpr bool kPostgres =
#ifdef KEX_TEST_BACKEND_POSTGRES
    true;
#else
    false;
#endif

class DirectStatementTest : public DataStoreTest {
 protected:
  void SetUp() override {
    DataStoreTest::SetUp();
    if (skipped()) return;
    ASSERT_EQ(connection_.connect(connectionString()), kRcOk) << connection_.firstError().message;
  }
  // The statements and the connection end before the fixture drops the
  // database they are on.
  void TearDown() override {
    statements_.clear();
    connection_.disconnect();
    DataStoreTest::TearDown();
  }
  // A statement run on the connection; fails the test when it does not run.
  DirectStatement& run(const std::string& sql) {
    statements_.push_back(std::make_unique<DirectStatement>(connection_));
    DirectStatement& s = *statements_.back();
    EXPECT_EQ(s.allocate(), kRcOk);
    EXPECT_EQ(s.execDirect(sql), kRcOk) << sql;
    return s;
  }
  // Every value of the current result, row by row; "<null>" for a null.
  static std::vector<std::vector<std::string>> rows(DirectStatement& s) {
    int columns = 0;
    EXPECT_EQ(s.columnCount(columns), kRcOk);
    std::vector<std::vector<std::string>> all;
    while (s.fetch() == kRcOk) {
      all.emplace_back();
      for (int c = 1; c <= columns; ++c) {
        std::optional<std::string> text;
        EXPECT_EQ(s.getText(c, text), kRcOk);
        all.back().push_back(text.value_or("<null>"));
      }
    }
    return all;
  }

  Connection connection_;
  std::vector<std::unique_ptr<DirectStatement>> statements_;
};

TEST_F(DirectStatementTest, DescribesEachKindOfColumn) {
  struct Case {
    const char* declared;
    ColumnType type;
    std::size_t size;  // 0: not checked
    int decimals;      // -1: not checked
  };
  // SQLite's driver takes NUMERIC for a double and BOOLEAN for a bit;
  // psqlODBC gives a boolean as a text of 5 (its BoolsAsChar).
  const std::vector<Case> cases{
      {"smallint NOT NULL", ColumnType::kSmallInt, 0, -1},
      {"integer", ColumnType::kInteger, 10, -1},
      {"bigint", ColumnType::kBigInt, 0, -1},
      {"numeric(10,2)", kPostgres ? ColumnType::kDecimal : ColumnType::kFloat, kPostgres ? 10u : 0u,
       kPostgres ? 2 : 0},
      {"double precision", ColumnType::kFloat, 0, -1},
      {"date", ColumnType::kDate, 10, -1},
      {"timestamp", ColumnType::kTimestamp, 0, -1},
      {"varchar(20)", ColumnType::kText, 20, -1},
      {"char(5)", ColumnType::kText, 5, -1},
      {"text", ColumnType::kLongText, 0, -1},
      {"boolean", kPostgres ? ColumnType::kText : ColumnType::kBit, kPostgres ? 5u : 1u, -1},
      {"time", ColumnType::kOther, 8, -1},
  };
  std::string create = "CREATE TABLE kinds (";
  for (std::size_t i = 0; i < cases.size(); ++i)
    create += (i ? ", c" : "c") + std::to_string(i + 1) + " " + cases[i].declared;
  setupSql(create + ")");

  DirectStatement& s = run("select * from kinds");
  int columns = 0;
  ASSERT_EQ(s.columnCount(columns), kRcOk);
  ASSERT_EQ(columns, static_cast<int>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].declared);
    ColumnDescription d;
    ASSERT_EQ(s.describeColumn(static_cast<int>(i + 1), d), kRcOk);
    EXPECT_EQ(d.name, "c" + std::to_string(i + 1));
    EXPECT_EQ(d.type, cases[i].type);
    if (cases[i].size != 0) {
      EXPECT_EQ(d.size, cases[i].size);
    }
    if (cases[i].decimals >= 0) {
      EXPECT_EQ(d.decimals, cases[i].decimals);
    }
    // SQLite's driver calls every column nullable.
    const bool not_null = kPostgres && i == 0;
    EXPECT_EQ(d.nullable, not_null ? Nullable::kNo : Nullable::kYes);
  }
  // A statement without a result set has no columns.
  int none = -1;
  EXPECT_EQ(run("create table other (n integer)").columnCount(none), kRcOk);
  EXPECT_EQ(none, 0);
}

TEST_F(DirectStatementTest, ReadsEveryValueAsTextLongOnesWhole) {
  // Longer than the pieces the driver hands over, and different in every
  // piece, so that a lost or repeated piece shows.
  std::string long_text;
  for (int i = 0; long_text.size() < 10000; ++i) long_text += std::to_string(i) + ",";
  setupSql("CREATE TABLE notas (n integer, alta date, nota text, corta varchar(5))");
  setupSql("INSERT INTO notas VALUES (1, '2025-07-01', '" + long_text + "', ''), (2, NULL, NULL, " +
           "'ab')");
  DirectStatement& s = run("select n, alta, nota, corta from notas order by n");
  const auto all = rows(s);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0][0], "1");
  EXPECT_EQ(all[0][1], "2025-07-01");
  EXPECT_EQ(all[0][2].size(), long_text.size());
  EXPECT_EQ(all[0][2], long_text);
  EXPECT_EQ(all[0][3], "");  // empty, not null
  EXPECT_EQ(all[1], (std::vector<std::string>{"2", "<null>", "<null>", "ab"}));
  EXPECT_EQ(s.fetch(), kRcNoData);
}

TEST_F(DirectStatementTest, APreparedTextRunsAsOftenAsCalled) {
  setupSql("CREATE TABLE marcas (n integer)");
  DirectStatement insert(connection_);
  ASSERT_EQ(insert.allocate(), kRcOk);
  ASSERT_EQ(insert.prepare("insert into marcas values (7)"), kRcOk);
  EXPECT_EQ(insert.execute(), kRcOk);
  EXPECT_EQ(insert.execute(), kRcOk);

  DirectStatement count(connection_);
  ASSERT_EQ(count.allocate(), kRcOk);
  ASSERT_EQ(count.prepare("select count(*) from marcas"), kRcOk);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(count.execute(), kRcOk);
    EXPECT_EQ(rows(count), (std::vector<std::vector<std::string>>{{"2"}}));
    count.closeResult();
  }
}

TEST_F(DirectStatementTest, ATextTheSystemCannotPrepareFailsAtPrepareAndNothingRunsThere) {
  setupSql("CREATE TABLE marcas (n integer)");
  for (const char* bad : {"selec bad", "select * from no_such_table",
                          "insert into no_such_table values (1)", "explain selec bad"}) {
    SCOPED_TRACE(bad);
    DirectStatement s(connection_);
    ASSERT_EQ(s.allocate(), kRcOk);
    EXPECT_EQ(s.prepare(bad), kRcError);
    const std::vector<Diagnostic> d = s.diagnostics();
    ASSERT_FALSE(d.empty());
    EXPECT_FALSE(d[0].state.empty());
  }
  // Preparing runs nothing: neither the write, nor the new table, nor the
  // check that compiled them.
  for (const char* good : {"insert into marcas values (7)", "create table nueva (n integer)",
                           "delete from marcas", "  explain select n from marcas"}) {
    SCOPED_TRACE(good);
    DirectStatement s(connection_);
    ASSERT_EQ(s.allocate(), kRcOk);
    EXPECT_EQ(s.prepare(good), kRcOk);
  }
  EXPECT_EQ(rows(run("select count(*) from marcas")),
            (std::vector<std::vector<std::string>>{{"0"}}));
  DirectStatement probe(connection_);
  ASSERT_EQ(probe.allocate(), kRcOk);
  EXPECT_EQ(probe.execDirect("select * from nueva"), kRcError);
}

TEST_F(DirectStatementTest, AFailureCarriesTheDriversDiagnosticAndLeavesTheConnectionAlone) {
  setupSql("CREATE TABLE t (n integer)");
  DirectStatement s(connection_);
  ASSERT_EQ(s.allocate(), kRcOk);
  EXPECT_EQ(s.execDirect("select * from no_such_table"), kRcError);
  const std::vector<Diagnostic> d = s.diagnostics();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0].state, kPostgres ? "42P01" : "HY000");
  EXPECT_NE(d[0].message.find("no_such_table"), std::string::npos) << d[0].message;
  EXPECT_TRUE(connection_.firstError().message.empty());

  // A write that touches no row is the driver's "no data", not a failure.
  EXPECT_EQ(s.execDirect("update t set n = 1 where n = 2"), kRcNoData);
  EXPECT_EQ(s.execDirect("select n from t"), kRcOk);
  EXPECT_EQ(s.fetch(), kRcNoData);
}

TEST_F(DirectStatementTest, TellsHowTheSystemKeepsAndQuotesNames) {
  EXPECT_EQ(connection_.identifierStorage(),
            kPostgres ? IdentifierStorage::kLower : IdentifierStorage::kAsWrittenCaseSensitive);
  EXPECT_EQ(connection_.identifierQuote(), "\"");
  // A connection not connected tells nothing.
  Connection idle;
  EXPECT_EQ(idle.identifierStorage(), std::nullopt);
  EXPECT_EQ(idle.identifierQuote(), std::nullopt);
}

#ifdef KEX_TEST_BACKEND_POSTGRES
// SQLite's driver takes one statement per text.
TEST_F(DirectStatementTest, SeveralStatementsGiveTheirResultSetsInTurn) {
  setupSql("CREATE TABLE marcas (n integer)");
  DirectStatement& s = run("select 1; update marcas set n = 1 where false; select 2, 'b'");
  EXPECT_EQ(rows(s), (std::vector<std::vector<std::string>>{{"1"}}));
  ASSERT_EQ(s.moreResults(), kRcOk);
  int columns = -1;
  EXPECT_EQ(s.columnCount(columns), kRcOk);
  EXPECT_EQ(columns, 0);
  ASSERT_EQ(s.moreResults(), kRcOk);
  EXPECT_EQ(rows(s), (std::vector<std::vector<std::string>>{{"2", "b"}}));
  EXPECT_EQ(s.moreResults(), kRcNoData);
}
#endif

}  // namespace
}  // namespace kex::test
