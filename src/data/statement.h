// One declared statement: its SQL text, typed result columns fetched in
// blocks (column-wise arrays, SQL_ATTR_ROW_ARRAY_SIZE), typed input
// parameters, and the current row of the open result (types in types.h).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/value.h"
#include "data/connection.h"
#include "data/odbc.h"
#include "data/types.h"

namespace kex::data {

class Target;

class Statement {
 public:
  Statement(Connection& connection, std::string owner, std::string id, std::string cursor,
            int mode);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Allocates the ODBC statement handle.
  int allocate();

  const std::string& owner() const { return owner_; }
  const std::string& id() const { return id_; }
  int mode() const { return mode_; }
  Connection& connection() const { return connection_; }
  const std::string& sql() const { return sql_; }

  // Declaration: the text (adapted to the connection's system), the block
  // size, the columns and the parameters. Nothing reaches the driver before
  // the first fetch-first or execute, so a missing table shows there, inside
  // the lock-retry loop.
  int setCommandText(std::string_view sql);
  int setFetchSize(int rows);
  int bindColumn(int column, CType type, int width = 0);
  int bindParameter(int parameter, CType program_type, SqlType sql_type, int precision = 0,
                    int scale = 0, int width = 0);

  // Parameter values, converted to the parameter's program type.
  int setParameter(int parameter, std::string_view text);
  int setParameter(int parameter, std::int32_t number);
  int setParameter(int parameter, std::int16_t number);
  int setParameter(int parameter, double number);
  int setParameter(int parameter, Date date);
  int setParameter(int parameter, const Value& value);

  // (Re)opens the result with the current parameter values and makes its
  // first row current: kRcOk, kRcNoData or kRcError.
  int fetchFirst();
  int fetchNext();
  // Runs the statement with the current parameter values (no result).
  int execute();
  // Closes the open result, if any.
  int closeResult();

  bool hasRow() const { return has_row_; }

  // The current row's value of a column into a receiving buffer of the
  // column's type: texts blank-padded to the column width, null numbers 0,
  // null dates empty. Without a current row (before the first fetch, after
  // end of data or a failed fetch) the buffer keeps its value and kRcNoData
  // comes back.
  int getColumn(int column, std::string& text) const;
  int getColumn(int column, std::int16_t& number) const;
  int getColumn(int column, std::int32_t& number) const;
  int getColumn(int column, double& number) const;
  int getColumn(int column, Date& date) const;
  // Any column as a Value of its type (text, number or date).
  int getColumn(int column, Value& value) const;
  // Column 1, 2, ... into targets[0], [1], ... (see data_access.h).
  int getColumns(const std::vector<Target>& targets) const;

 private:
  struct Column;
  struct Parameter;
  int prepare();
  int planOnServer(std::string& text);
  int bindColumns();
  int bindParameters();
  int fetchBlock();
  int run();
  // SQLite: the statement begins the write transaction (see Connection::beginWork).
  bool takesWriteLock() const { return !plain_read_ || block_fetch_; }
  int fail();
  int sequenceError(std::string_view what);
  const Column* current(int column) const;
  // A column's value in the current row into a receiving buffer.
  int read(const Column& c, std::string& text) const;
  int read(const Column& c, std::int16_t& number) const;
  int read(const Column& c, std::int32_t& number) const;
  int read(const Column& c, double& number) const;
  int read(const Column& c, Date& date) const;
  int read(const Column& c, Value& value) const;
  Parameter* parameter(int number);

  Connection& connection_;
  std::string owner_;
  std::string id_;
  std::string cursor_;
  int mode_ = 0;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  std::string sql_;
  SQLULEN fetch_size_ = 1;
  bool block_fetch_ = false;  // declared with a fetch size: read through a server cursor
  bool plain_read_ = false;   // a SELECT that neither locks nor changes rows
  std::string plan_name_;     // PostgreSQL: the plan prepared on the server, if any
  std::vector<std::unique_ptr<Column>> columns_;        // by column number - 1
  std::vector<std::unique_ptr<Parameter>> parameters_;  // by parameter number - 1
  bool prepared_ = false;
  bool open_ = false;
  bool has_row_ = false;
  bool at_end_ = false;
  SQLULEN rows_fetched_ = 0;
  SQLULEN row_ = 0;
};

}  // namespace kex::data
