/*
 * Wraps one ODBC statement handle, turning the driver's return codes, type numbers and nullability
 * into the layer's own enums. A text takes one of two routes on that handle: execDirect() runs it
 * at once, while prepare() fixes it for later execute() calls. Either way the result is then read
 * with columnCount(), describeColumn(), fetch() and getText(). allocate() has to succeed first,
 * since the other calls pass the handle on without checking it.
 */
#include "data/direct_statement.h"

#include <algorithm>

#include "base/latin1.h"
#include "data/odbc.h"

namespace kex::data {

namespace {

// SQL_SUCCEEDED is false for SQL_NO_DATA, so that code is tested first or an empty result would
// count as an error. SQL_SUCCESS_WITH_INFO counts as kRcOk.
int returnCode(SQLRETURN rc) {
  if (rc == SQL_NO_DATA) return kRcNoData;
  return SQL_SUCCEEDED(rc) ? kRcOk : kRcError;
}

ColumnType columnTypeOf(SQLSMALLINT type) {
  switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      return ColumnType::kText;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      return ColumnType::kLongText;
    case SQL_TINYINT:
    case SQL_SMALLINT:
      return ColumnType::kSmallInt;
    case SQL_INTEGER:
      return ColumnType::kInteger;
    case SQL_BIGINT:
      return ColumnType::kBigInt;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return ColumnType::kDecimal;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ColumnType::kFloat;
    // Drivers may report dates by the ODBC 3 code or the older ODBC 2 one; both are accepted, as
    // for timestamps below.
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return ColumnType::kDate;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return ColumnType::kTimestamp;
    case SQL_BIT:
      return ColumnType::kBit;
    default:
      return ColumnType::kOther;
  }
}

Nullable nullableOf(SQLSMALLINT nullable) {
  switch (nullable) {
    case SQL_NO_NULLS:
      return Nullable::kNo;
    case SQL_NULLABLE:
      return Nullable::kYes;
    default:
      return Nullable::kUnknown;
  }
}

}  // namespace

struct DirectStatement::Handle {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
};

DirectStatement::DirectStatement(Connection& connection)
    : connection_(connection), handle_(std::make_unique<Handle>()) {}

// Has to run while the connection is still connected, because SQLDisconnect frees a connection's
// statement handles itself.
DirectStatement::~DirectStatement() {
  if (handle_->stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle_->stmt);
}

int DirectStatement::allocate() {
  if (handle_->stmt != SQL_NULL_HSTMT) return kRcOk;
  if (!SQL_SUCCEEDED(
          SQLAllocHandle(SQL_HANDLE_STMT, Connection::Odbc::handle(connection_), &handle_->stmt))) {
    // Back to null, so that the destructor frees nothing and a later allocate() tries again.
    handle_->stmt = SQL_NULL_HSTMT;
    return kRcError;
  }
  return kRcOk;
}

int DirectStatement::execDirect(std::string_view sql) {
  // SQL_NTS makes the driver read up to a NUL, which a string_view need not have; the copy
  // supplies it.
  std::string text(sql);
  return returnCode(SQLExecDirect(handle_->stmt, sqlText(text), SQL_NTS));
}

int DirectStatement::prepare(std::string_view sql) {
  if (connection_.dbms() == Dbms::kSqlite && compileOnSqlite(sql) != kRcOk) return kRcError;
  std::string text(sql);
  if (!SQL_SUCCEEDED(SQLPrepare(handle_->stmt, sqlText(text), SQL_NTS))) return kRcError;
  SQLSMALLINT columns = 0;
  // The count is dropped: asking for it makes the driver describe the result. A write has 0
  // columns and still succeeds.
  return SQL_SUCCEEDED(SQLNumResultCols(handle_->stmt, &columns)) ? kRcOk : kRcError;
}

// EXPLAIN compiles the statement and lists its program instead of running
// it; a text that is an EXPLAIN already is compiled as it is.
int DirectStatement::compileOnSqlite(std::string_view sql) {
  // A blank text gives npos, which min() turns into the text's size, so that substr() yields an
  // empty string instead of throwing.
  const std::size_t start = std::min(sql.find_first_not_of(" \t\r\n"), sql.size());
  const bool explain = upper(sql.substr(start, 7)) == "EXPLAIN";
  std::string check = explain ? std::string(sql) : "EXPLAIN " + std::string(sql);
  const SQLRETURN rc = SQLExecDirect(handle_->stmt, sqlText(check), SQL_NTS);
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return kRcError;
  // The EXPLAIN listing leaves a cursor open on the handle prepare() uses next, and SQLPrepare
  // fails while one is open.
  SQLFreeStmt(handle_->stmt, SQL_CLOSE);
  return kRcOk;
}

int DirectStatement::execute() { return returnCode(SQLExecute(handle_->stmt)); }

int DirectStatement::columnCount(int& count) {
  SQLSMALLINT n = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(handle_->stmt, &n))) return kRcError;
  count = n;
  return kRcOk;
}

int DirectStatement::describeColumn(int column, ColumnDescription& description) {
  // A name over 255 bytes arrives cut off with SQL_SUCCESS_WITH_INFO, which still counts as
  // success.
  SQLCHAR name[256] = {};
  SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  if (!SQL_SUCCEEDED(SQLDescribeCol(handle_->stmt, static_cast<SQLUSMALLINT>(column), name,
                                    sizeof name, &name_length, &type, &size, &digits, &nullable)))
    return kRcError;
  description = ColumnDescription{reinterpret_cast<const char*>(name), columnTypeOf(type),
                                  static_cast<std::size_t>(size), digits, nullableOf(nullable)};
  return kRcOk;
}

int DirectStatement::fetch() { return returnCode(SQLFetch(handle_->stmt)); }

// SQL_C_CHAR in pieces of the buffer's size: SQL_SUCCESS_WITH_INFO (data
// truncated) says that more is to come.
int DirectStatement::getText(int column, std::optional<std::string>& text) {
  std::string value;
  char buffer[4096];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(handle_->stmt, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR,
                                    buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return kRcError;
    if (indicator == SQL_NULL_DATA) {
      text.reset();
      return kRcOk;
    }
    // The indicator gives the length left before this call, not the bytes delivered, and one byte
    // of the buffer goes to the NUL. A value of 10000 bytes shows 10000, 5905 and 1810, and is
    // appended as 4095, 4095 and 1810.
    const std::size_t got = (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof buffer))
                                ? sizeof buffer - 1
                                : static_cast<std::size_t>(indicator);
    value.append(buffer, got);
    if (rc == SQL_SUCCESS) break;
  }
  // Assigned once the value is complete, so an error midway leaves the caller's text as it was. An
  // empty string becomes an empty text, not none.
  text = std::move(value);
  return kRcOk;
}

int DirectStatement::moreResults() { return returnCode(SQLMoreResults(handle_->stmt)); }

// Unlike SQLCloseCursor, SQL_CLOSE is no error when no cursor is open.
void DirectStatement::closeResult() { SQLFreeStmt(handle_->stmt, SQL_CLOSE); }

std::vector<Diagnostic> DirectStatement::diagnostics() const {
  return allDiagnostics(SQL_HANDLE_STMT, handle_->stmt);
}

}  // namespace kex::data
