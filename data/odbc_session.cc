/*
 * Wraps one ODBC connection: the constructor connects, exec and query run SQL on short-lived
 * Statement handles, and results come back as text with NULL as an empty optional. Failed calls
 * that are checked go through fail, which turns the driver's diagnostic into an OdbcError.
 * Statements commit one by one until begin() turns autocommit off; from then on work lasts only if
 * commit() is called, as the destructor rolls back the rest.
 */
#include "odbc_session.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>

namespace kex::demo {
namespace {

// ODBC takes input text through non-const pointers. The result is valid only while s lives
// unchanged.
SQLCHAR* sqlText(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// Must come right after the failed call, since the next ODBC call on the same handle discards its
// diagnostics. Only the first record is read.
[[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
  SQLCHAR state[8] = {};
  SQLCHAR text[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &len))) {
    throw OdbcError(what + ": no diagnostic", "", 0);
  }
  const std::string st(reinterpret_cast<char*>(state));
  throw OdbcError(what + ": [" + st + "] " + reinterpret_cast<char*>(text), st, native);
}

// A statement handle freed on every way out.
class Statement {
 public:
  explicit Statement(SQLHDBC dbc) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_))) {
      // There is no statement handle yet, so the diagnostic is read from the connection.
      fail(SQL_HANDLE_DBC, dbc, "allocating a statement");
    }
  }
  ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT get() const { return h_; }
  void check(SQLRETURN rc, const char* what) const {
    // SQL_NO_DATA is no error: ODBC 3 returns it for an UPDATE or DELETE that touches no row.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail(SQL_HANDLE_STMT, h_, what);
  }

 private:
  SQLHSTMT h_ = SQL_NULL_HSTMT;
};

}  // namespace

OdbcSession::OdbcSession(const std::string& connection) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The version must be set before a connection handle can be allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  env_ = env;
  dbc_ = dbc;
  // Text without an equals sign is a DSN name: demo becomes DSN=demo;
  const std::string cs =
      connection.find('=') == std::string::npos ? "DSN=" + connection + ";" : connection;
  const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, sqlText(cs), SQL_NTS, nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    // The destructor doesn't run when the constructor throws, so the handles are freed here, after
    // fail has read the diagnostic from dbc.
    try {
      fail(SQL_HANDLE_DBC, dbc, "connecting");
    } catch (...) {
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      SQLFreeHandle(SQL_HANDLE_ENV, env);
      throw;
    }
  }
  SQLCHAR name[128] = {};
  SQLSMALLINT len = 0;
  SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &len);
  dbms_ = reinterpret_cast<char*>(name);
  // Texts travel as the suite's Latin-1 bytes.
  if (isPostgres()) exec("SET client_encoding TO 'LATIN1'");
}

OdbcSession::~OdbcSession() {
  auto dbc = static_cast<SQLHDBC>(dbc_);
  // ODBC refuses to disconnect while a transaction is open, so it is ended first.
  SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
}

bool OdbcSession::isSqlite() const { return dbms_.find("SQLite") != std::string::npos; }
bool OdbcSession::isPostgres() const { return dbms_.find("PostgreSQL") != std::string::npos; }

void OdbcSession::exec(const std::string& sql) { exec(sql, {}); }

void OdbcSession::exec(const std::string& sql,
                       const std::vector<std::optional<std::string>>& params) {
  Statement st(static_cast<SQLHDBC>(dbc_));
  // Sized once before binding: the driver keeps the address of each length and reads it only at
  // execution.
  std::vector<SQLLEN> lengths(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const auto& p = params[i];
    lengths[i] = p ? static_cast<SQLLEN>(p->size()) : SQL_NULL_DATA;
    // NULL and empty values are declared with size 1, because a driver may reject a VARCHAR of
    // size 0.
    const SQLULEN column_size = p && !p->empty() ? p->size() : 1;
    st.check(
        SQLBindParameter(st.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                         SQL_VARCHAR, column_size, 0, p ? const_cast<char*>(p->data()) : nullptr,
                         static_cast<SQLLEN>(p ? p->size() : 0), &lengths[i]),
        "binding a parameter");
  }
  st.check(SQLExecDirect(st.get(), sqlText(sql), SQL_NTS), "running a statement");
}

std::vector<Row> OdbcSession::query(const std::string& sql) {
  Statement st(static_cast<SQLHDBC>(dbc_));
  st.check(SQLExecDirect(st.get(), sqlText(sql), SQL_NTS), "running a query");
  SQLSMALLINT columns = 0;
  SQLNumResultCols(st.get(), &columns);
  std::vector<Row> rows;
  for (;;) {
    const SQLRETURN rc = SQLFetch(st.get());
    // Tested before check, which lets SQL_NO_DATA pass and would leave the loop without an end.
    if (rc == SQL_NO_DATA) break;
    st.check(rc, "fetching a row");
    Row row;
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
      std::string value;
      char buf[512];
      SQLLEN ind = 0;
      bool is_null = false;
      for (;;) {
        // Long values arrive in pieces, and ind holds the bytes left before each call. A value of
        // 1200 bytes comes as 511, 511 and 178, as each piece gives one byte of buf to the
        // terminator.
        const SQLRETURN g = SQLGetData(st.get(), c, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (g == SQL_NO_DATA) break;
        st.check(g, "reading a column");
        if (ind == SQL_NULL_DATA) {
          is_null = true;
          break;
        }
        const std::size_t got = ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)
                                    ? sizeof buf - 1
                                    : static_cast<std::size_t>(ind);
        value.append(buf, got);
        if (g == SQL_SUCCESS) break;
      }
      row.push_back(is_null ? std::nullopt : std::optional<std::string>(value));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> OdbcSession::scalar(const std::string& sql) {
  const auto rows = query(sql);
  // No row and a NULL in the first column give the same result.
  if (rows.empty() || rows[0].empty()) return std::nullopt;
  return rows[0][0];
}

void OdbcSession::begin() {
  // ODBC has no call to begin: with autocommit off, the next statement opens the transaction.
  // Neither commit nor rollback turns it on again, so later statements need a commit of their own.
  const SQLRETURN rc = SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_DBC, dbc_, "starting a transaction");
}

void OdbcSession::commit() {
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), SQL_COMMIT);
  if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_DBC, dbc_, "committing");
}

void OdbcSession::rollback() {
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), SQL_ROLLBACK);
  if (!SQL_SUCCEEDED(rc)) fail(SQL_HANDLE_DBC, dbc_, "rolling back");
}

std::string sqliteConnection(const std::string& file) {
  // KEX_SQLITE_DRIVER replaces the driver name SQLite3; set but empty, it counts as unset.
  const char* driver = std::getenv("KEX_SQLITE_DRIVER");
  return std::string("Driver=") + (driver && *driver ? driver : "SQLite3") + ";Database=" + file +
         ";";
}

}  // namespace kex::demo
