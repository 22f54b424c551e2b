#include "data/connection.h"

#include <odbcinst.h>

#include <vector>

#include "base/latin1.h"
#include "data/connection_string.h"

namespace kex::data {

namespace {

SQLHENV& environmentSlot() {
  static SQLHENV env = SQL_NULL_HENV;
  return env;
}

int liveConnections = 0;

constexpr const char* kConnectionLost = "The connection has been lost";

SQLCHAR* sqlText(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

}  // namespace

SQLHENV odbcEnvironment() {
  SQLHENV& env = environmentSlot();
  if (env == SQL_NULL_HENV) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
      env = SQL_NULL_HENV;
      return env;
    }
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  return env;
}

void releaseOdbcEnvironment() {
  SQLHENV& env = environmentSlot();
  if (env != SQL_NULL_HENV && liveConnections == 0) {
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    env = SQL_NULL_HENV;
  }
}

Connection::Connection() {
  SQLHENV env = odbcEnvironment();
  if (env == SQL_NULL_HENV || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc_))) {
    dbc_ = SQL_NULL_HDBC;
  } else {
    ++liveConnections;
  }
}

Connection::~Connection() {
  disconnect();
  if (dbc_ != SQL_NULL_HDBC) {
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    --liveConnections;
  }
}

void Connection::recordError(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[8] = {};
  SQLCHAR text[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  error_ = Diagnostic{};
  const SQLRETURN rc = SQLGetDiagRec(type, handle, 1, state, &native, text,
                                     static_cast<SQLSMALLINT>(sizeof text), &length);
  if (!SQL_SUCCEEDED(rc)) return;
  error_.message = scrubSecrets(reinterpret_cast<const char*>(text));
  error_.state = reinterpret_cast<const char*>(state);
  error_.native = native;
  if (connectionLost()) error_.message = kConnectionLost;
}

// A connection that was up and is gone: the driver says so, or the error is
// of the connection-exception class (08) or a server shutting down or
// restarting after a crash (57P01..57P03). However it went (a fast stop, a
// crash, a killed server process), the user reads the same words.
bool Connection::connectionLost() const {
  if (!connected_) return false;
  const std::string_view s = error_.state;
  if (s.substr(0, 2) == "08" || s == "57P01" || s == "57P02" || s == "57P03") return true;
  SQLUINTEGER dead = SQL_CD_FALSE;
  return SQL_SUCCEEDED(SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
         dead == SQL_CD_TRUE;
}

void Connection::recordNoData() { error_ = Diagnostic{"No data found.", "02000", 100}; }

void Connection::recordError(std::string message, std::string state, long native) {
  error_ = Diagnostic{scrubSecrets(message), std::move(state), native};
}

int Connection::driverConnect(const std::string& cs) {
  SQLCHAR out[1024];
  SQLSMALLINT out_length = 0;
  // No window to prompt in: the driver completes what it can and fails on
  // missing required login data.
  const SQLRETURN rc =
      SQLDriverConnect(dbc_, nullptr, sqlText(cs), SQL_NTS, out,
                       static_cast<SQLSMALLINT>(sizeof out), &out_length, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    recordError(SQL_HANDLE_DBC, dbc_);
    return kRcError;
  }
  connected_ = true;
  return kRcOk;
}

namespace {

// A value of an ODBC settings file (odbc.ini, odbcinst.ini) through the
// driver manager; empty when there is none.
std::string profileValue(const std::string& section, const char* key, const char* file) {
  char value[512] = {};
  SQLGetPrivateProfileString(section.c_str(), key, "", value, sizeof value, file);
  return value;
}

bool namesPostgres(const std::string& text) {
  const std::string t = upper(text);
  return t.find("POSTGRES") != std::string::npos || t.find("PSQLODBC") != std::string::npos;
}

}  // namespace

// Whether the connection string reaches psqlODBC: its driver (named, or
// that of its data source) is PostgreSQL's by name or by library.
bool Connection::forPostgresDriver(std::string_view cs) {
  std::string driver = connectionStringValue(cs, "Driver").value_or("");
  if (driver.empty())
    if (auto dsn = connectionStringValue(cs, "DSN"))
      driver = profileValue(*dsn, "Driver", "odbc.ini");
  if (driver.empty()) return false;
  return namesPostgres(driver) || namesPostgres(profileValue(driver, "Driver", "odbcinst.ini"));
}

int Connection::connect(std::string_view connection_string) {
  clearError();
  if (dbc_ == SQL_NULL_HDBC) {
    recordError("Cannot allocate an ODBC connection handle.", "HY001", 0);
    return kRcError;
  }
  if (connected_) disconnect();
  std::string cs = forPostgresDriver(connection_string) ? forPsqlOdbc(connection_string)
                                                        : std::string(connection_string);
  if (const int rc = driverConnect(cs); rc != kRcOk) return rc;

  SQLCHAR name[256] = {};
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &length)))
    dbms_name_ = reinterpret_cast<const char*>(name);
  dbms_ = dbmsFromName(dbms_name_);
  if (!dbms_) return kRcOk;  // the classifier reports it at the first error

  // The attributes this system needs are only known now; connect again with
  // them (psqlODBC reads them at connect only).
  if (const std::string extra = connectAttributes(*dbms_, cs); !extra.empty()) {
    disconnect();
    if (!cs.empty() && cs.back() != ';') cs += ';';
    cs += extra;
    if (const int rc = driverConnect(cs); rc != kRcOk) return rc;
  }
  own_transactions_ = *dbms_ == Dbms::kSqlite;
  for (const auto& statement : sessionStatements(*dbms_))
    if (const int rc = execDirect(statement); rc != kRcOk) return rc;
  return kRcOk;
}

int Connection::runConnectStatement(std::string_view sql) {
  const std::string text = adaptSql(dbms_.value_or(Dbms::kOther), sql);
  if (text.empty()) return kRcOk;
  return execDirect(text);
}

int Connection::open(SQLULEN isolation, bool transaction_integrity) {
  clearError();
  if (!connected_) {
    recordError("Connection not open.", "08003", 0);
    return kRcError;
  }
  SQLUINTEGER supported = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_TXN_ISOLATION_OPTION, &supported, 0, nullptr)) &&
      (supported & isolation) != 0) {
    SQLSetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(isolation), 0);
  }
  if (!transaction_integrity) {
    own_transactions_ = false;  // the driver's autocommit, on every system
    return kRcOk;
  }
  if (own_transactions_) return kRcOk;
  const SQLRETURN rc = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  if (!SQL_SUCCEEDED(rc)) {
    recordError(SQL_HANDLE_DBC, dbc_);
    return kRcError;
  }
  autocommit_ = false;
  return kRcOk;
}

namespace {

// psqlODBC's connection attribute that switches its server-side cursors
// (declare and fetch in rounds) for the statements prepared and executed
// after it.
constexpr SQLINTEGER kPsqlOdbcUseDeclareFetch = 65539;

}  // namespace

void Connection::useServerCursor(bool on) {
  if (!connected_ || dbms_ != Dbms::kPostgres || server_cursor_ == static_cast<int>(on)) return;
  SQLSetConnectAttr(dbc_, kPsqlOdbcUseDeclareFetch, reinterpret_cast<SQLPOINTER>(on ? 1 : 0), 0);
  server_cursor_ = on ? 1 : 0;
}

int Connection::beginWork(bool write_lock) {
  if (!own_transactions_ || in_transaction_ || !write_lock) return kRcOk;
  const int rc = execDirect("BEGIN IMMEDIATE");
  if (rc == kRcOk) in_transaction_ = true;
  return rc;
}

int Connection::commit() {
  clearError();
  if (!connected_) {
    recordError("Connection not open.", "08003", 0);
    return kRcError;
  }
  if (own_transactions_) {
    if (!in_transaction_) return kRcOk;
    const int rc = execDirect("COMMIT");
    if (rc == kRcOk) in_transaction_ = false;
    return rc;
  }
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
  if (!SQL_SUCCEEDED(rc)) {
    recordError(SQL_HANDLE_DBC, dbc_);
    return kRcError;
  }
  return kRcOk;
}

int Connection::rollback() {
  clearError();
  if (!connected_) return kRcOk;
  if (own_transactions_) {
    if (!in_transaction_) return kRcOk;
    in_transaction_ = false;
    return execDirect("ROLLBACK");
  }
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  if (!SQL_SUCCEEDED(rc)) {
    recordError(SQL_HANDLE_DBC, dbc_);
    return kRcError;
  }
  return kRcOk;
}

void Connection::disconnect() {
  if (!connected_) return;
  // A transaction still open is given up, never committed: some drivers
  // refuse to disconnect inside one, others would commit it.
  if (own_transactions_ && in_transaction_)
    execDirect("ROLLBACK");
  else
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  in_transaction_ = false;
  autocommit_ = true;
  server_cursor_ = -1;
  SQLDisconnect(dbc_);
  connected_ = false;
}

int Connection::execDirect(std::string_view sql) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
    recordError(SQL_HANDLE_DBC, dbc_);
    return kRcError;
  }
  const std::string text(sql);
  const SQLRETURN rc = SQLExecDirect(stmt, sqlText(text), SQL_NTS);
  int result = kRcOk;
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    recordError(SQL_HANDLE_STMT, stmt);
    result = kRcError;
  } else {
    clearError();
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return result;
}

std::optional<Dbms> Connection::dbms() const {
  if (!connected_ && dbms_name_.empty()) return Dbms::kOther;
  return dbms_;
}

}  // namespace kex::data
