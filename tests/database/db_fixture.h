// What the data-access suites share: a plain ODBC connection for the "other
// user" of a test, and a fixture that points the default data store at a
// fresh database (SQLite file or scratch PostgreSQL) with a scripted user
// interface recording every message.
#pragma once

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <optional>
#include <string>

#include "support/scripted_ui.h"
#include "support/test_support.h"

namespace kex::test {

// A connection through plain ODBC calls, apart from the layer under test.
class RawOdbc {
 public:
  explicit RawOdbc(const std::string& connection_string, bool autocommit = true);
  ~RawOdbc();
  RawOdbc(const RawOdbc&) = delete;
  RawOdbc& operator=(const RawOdbc&) = delete;
  // Runs a statement; returns "" or "STATE native message".
  std::string exec(const std::string& sql);
  // The first column of the first row as text; none for no row or an error.
  std::optional<std::string> scalar(const std::string& sql);
  std::string commit();
  SQLHDBC hdbc() const { return dbc_; }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

enum class Backend { kSqlite, kPostgres };

class DataStoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The backend of this test binary.
  static Backend backend();
  // Runs SQL on the test database with autocommit (schema, fixtures).
  void setupSql(const std::string& sql);
  // Points DefaultDataSource at the test database and connects.
  void connect();
  const std::string& connectionString() const { return connection_string_; }
  kex::ui::ScriptedUi& ui() { return *ui_; }
  bool skipped() const { return skipped_; }

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<ScratchPostgres> pg_;
  std::string connection_string_;
  kex::ui::ScriptedUi* ui_ = nullptr;
  bool skipped_ = false;
};

}  // namespace kex::test
