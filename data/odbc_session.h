// A small, direct ODBC connection for the tools around the program: the demo
// database generator, the checks of the repair tests and the baselines of the
// repair benchmark. It is deliberately independent of libkex's data-access
// layer, so that what it reports about a database is an outside view.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kex::demo {

// A driver diagnostic: SQLSTATE, native code and text of the first record.
class OdbcError : public std::runtime_error {
 public:
  OdbcError(const std::string& what, std::string state, long native)
      : std::runtime_error(what), state_(std::move(state)), native_(native) {}
  const std::string& state() const { return state_; }
  long native() const { return native_; }

 private:
  std::string state_;
  long native_;
};

// One row of a query: every column as text, none for SQL NULL.
using Row = std::vector<std::optional<std::string>>;

class OdbcSession {
 public:
  // Connects with a full connection string ("Driver=...;...") or a DSN name.
  // Autocommit is on until begin() is called.
  explicit OdbcSession(const std::string& connection);
  ~OdbcSession();
  OdbcSession(const OdbcSession&) = delete;
  OdbcSession& operator=(const OdbcSession&) = delete;

  // The DBMS name the driver reports (SQL_DBMS_NAME): "SQLite", "PostgreSQL".
  const std::string& dbmsName() const { return dbms_; }
  bool isSqlite() const;
  bool isPostgres() const;

  // Runs one statement; throws OdbcError on failure.
  void exec(const std::string& sql);
  // Runs one statement with text parameters (none binds SQL NULL).
  void exec(const std::string& sql, const std::vector<std::optional<std::string>>& params);
  // Runs a query and returns all rows as texts.
  std::vector<Row> query(const std::string& sql);
  // The first column of the first row, or none.
  std::optional<std::string> scalar(const std::string& sql);

  // Manual commit mode from here on; commit() / rollback() end a transaction.
  void begin();
  void commit();
  void rollback();

  void* connectionHandle() const { return dbc_; }

 private:
  void* env_ = nullptr;
  void* dbc_ = nullptr;
  std::string dbms_;
};

// The connection string of an SQLite file through the SQLite ODBC driver
// registered as "SQLite3" (KEX_SQLITE_DRIVER names another).
std::string sqliteConnection(const std::string& file);

}  // namespace kex::demo
