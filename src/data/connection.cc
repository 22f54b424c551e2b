/*
 * Carries one ODBC connection from the allocation of its handle to its release. connect() logs in,
 * learns the system from the driver and may log in a second time with the attributes that system
 * needs; open() then settles the isolation level and who ends transactions. From there
 * own_transactions_ splits the path: either SQLEndTran commits and rolls back, or execDirect sends
 * BEGIN IMMEDIATE, COMMIT and ROLLBACK as statements. Failures are kept in error_ for the
 * classifier. The connections share one environment handle, which must outlive their own handles.
 */
#include "data/connection.h"

#include <odbcinst.h>

#include <climits>
#include <vector>

#include "base/latin1.h"
#include "data/connection_string.h"
#include "data/odbc.h"

namespace kex::data {

namespace {

SQLHENV& environmentSlot() {
  static SQLHENV env = SQL_NULL_HENV;
  return env;
}

// Counts allocated connection handles, not logged-in connections: the constructor adds one when it
// gets a handle, the destructor takes it off when it frees one.
int liveConnections = 0;

constexpr const char* kConnectionLost = "The connection has been lost";

}  // namespace

SQLHENV odbcEnvironment() {
  SQLHENV& env = environmentSlot();
  if (env == SQL_NULL_HENV) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
      // Back to null, so that the next call tries the allocation again.
      env = SQL_NULL_HENV;
      return env;
    }
    // ODBC wants the version declared before a connection handle is allocated from the
    // environment; it also decides which SQLSTATE set the drivers report.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  return env;
}

void releaseOdbcEnvironment() {
  SQLHENV& env = environmentSlot();
  // An environment cannot be freed while connection handles hang on it, so the call does nothing
  // until the last Connection is gone. The emptied slot lets a later Connection allocate a new
  // one.
  if (env != SQL_NULL_HENV && liveConnections == 0) {
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    env = SQL_NULL_HENV;
  }
}

Connection::Connection() : odbc_(std::make_unique<Odbc>()) {
  SQLHENV env = odbcEnvironment();
  if (env == SQL_NULL_HENV || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &odbc_->dbc))) {
    // The constructor does not throw: the null handle is the mark that connect() turns into an
    // HY001 error and that keeps the destructor from freeing or counting down.
    odbc_->dbc = SQL_NULL_HDBC;
  } else {
    ++liveConnections;
  }
}

Connection::~Connection() {
  // Must come first: the driver manager refuses to free a handle that is still connected.
  disconnect();
  if (odbc_->dbc != SQL_NULL_HDBC) {
    SQLFreeHandle(SQL_HANDLE_DBC, odbc_->dbc);
    --liveConnections;
  }
}

namespace {

// Record `number` of a handle's diagnostics; none past the last one.
std::optional<Diagnostic> diagnosticRecord(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number) {
  SQLCHAR state[8] = {};
  SQLCHAR text[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  const SQLRETURN rc = SQLGetDiagRec(type, handle, number, state, &native, text,
                                     static_cast<SQLSMALLINT>(sizeof text), &length);
  // A message longer than the buffer comes back cut, with SQL_SUCCESS_WITH_INFO, which still
  // counts as a record.
  if (!SQL_SUCCEEDED(rc)) return std::nullopt;
  return Diagnostic{scrubSecrets(reinterpret_cast<const char*>(text)),
                    reinterpret_cast<const char*>(state), native};
}

}  // namespace

std::optional<Diagnostic> firstDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  return diagnosticRecord(type, handle, 1);
}

std::vector<Diagnostic> allDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<Diagnostic> records;
  // Diagnostic records are numbered from 1; the bound keeps `n` from overflowing its 16 bits
  // should a driver never report the end.
  for (SQLSMALLINT n = 1; n < SHRT_MAX; ++n) {
    std::optional<Diagnostic> record = diagnosticRecord(type, handle, n);
    if (!record) break;
    records.push_back(std::move(*record));
  }
  return records;
}

// Takes the error from the handle the failed call used, so it has to run before that handle is
// freed or used again.
void Connection::Odbc::recordError(Connection& connection, SQLSMALLINT type, SQLHANDLE handle) {
  std::optional<Diagnostic> first = firstDiagnostic(type, handle);
  connection.at_end_of_data_ = false;
  connection.error_ = first ? std::move(*first) : Diagnostic{};
  // connectionLost() reads error_.state, so error_ is filled before it is asked. Only the message
  // is replaced; state and native code stay for the classifier to map.
  if (first && connection.connectionLost()) connection.error_.message = kConnectionLost;
}

// A connection that was up and is gone: the driver says so, or the error is
// of the connection-exception class (08) or a server shutting down or
// restarting after a crash (57P01..57P03). However it went (a fast stop, a
// crash, a killed server process), the user reads the same words.
bool Connection::connectionLost() const {
  // During a login connected_ is still false, so a server that cannot be reached (class 08 too)
  // keeps the driver's own text.
  if (!connected_) return false;
  const std::string_view s = error_.state;
  if (s.substr(0, 2) == "08" || s == "57P01" || s == "57P02" || s == "57P03") return true;
  SQLUINTEGER dead = SQL_CD_FALSE;
  return SQL_SUCCEEDED(
             SQLGetConnectAttr(odbc_->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
         dead == SQL_CD_TRUE;
}

const Diagnostic& Connection::endOfData() {
  static const Diagnostic record{"No data found.", "02000", 100};
  return record;
}

// For errors the layer finds itself, with no driver record to read.
void Connection::recordError(std::string message, std::string state, long native) {
  at_end_of_data_ = false;
  error_ = Diagnostic{scrubSecrets(message), std::move(state), native};
}

int Connection::driverConnect(const std::string& cs) {
  SQLCHAR out[1024];
  SQLSMALLINT out_length = 0;
  // No window to prompt in: the driver completes what it can and fails on
  // missing required login data.
  const SQLRETURN rc =
      SQLDriverConnect(odbc_->dbc, nullptr, sqlText(cs), SQL_NTS, out,
                       static_cast<SQLSMALLINT>(sizeof out), &out_length, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    Odbc::recordError(*this, SQL_HANDLE_DBC, odbc_->dbc);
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
  // A Driver in the string wins; only without one is the data source looked up in odbc.ini.
  std::string driver = connectionStringValue(cs, "Driver").value_or("");
  if (driver.empty())
    if (auto dsn = connectionStringValue(cs, "DSN"))
      driver = profileValue(*dsn, "Driver", "odbc.ini");
  if (driver.empty()) return false;
  // `driver` may be a library path or a name listed in odbcinst.ini. A driver listed as "Main"
  // with the library psqlodbcw.so is recognised by the second lookup.
  return namesPostgres(driver) || namesPostgres(profileValue(driver, "Driver", "odbcinst.ini"));
}

int Connection::connect(std::string_view connection_string) {
  clearError();
  if (odbc_->dbc == SQL_NULL_HDBC) {
    recordError("Cannot allocate an ODBC connection handle.", "HY001", 0);
    return kRcError;
  }
  // A second connect() on the same object gives up the work still open on the first.
  if (connected_) disconnect();
  std::string cs = forPostgresDriver(connection_string) ? forPsqlOdbc(connection_string)
                                                        : std::string(connection_string);
  const WipedAtEnd wiped(cs);  // the copy holds the password
  if (const int rc = driverConnect(cs); rc != kRcOk) return rc;

  SQLCHAR name[256] = {};
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(odbc_->dbc, SQL_DBMS_NAME, name, sizeof name, &length)))
    dbms_name_ = reinterpret_cast<const char*>(name);
  dbms_ = dbmsFromName(dbms_name_);
  if (!dbms_) return kRcOk;  // the classifier reports it at the first error

  // The attributes this system needs are only known now; connect again with
  // them (psqlODBC reads them at connect only).
  if (const std::string extra = connectAttributes(*dbms_, cs); !extra.empty()) {
    // The second login reuses the same handle, which has to be disconnected first. dbms_ survives
    // disconnect() and is still valid below.
    disconnect();
    // Keeps the added attributes apart from the last one: "DSN=a" becomes "DSN=a;" before `extra`
    // follows.
    if (!cs.empty() && cs.back() != ';') cs += ';';
    cs += extra;
    if (const int rc = driverConnect(cs); rc != kRcOk) return rc;
  }
  // Set again at each connect, because open() without transaction integrity clears it.
  own_transactions_ = *dbms_ == Dbms::kSqlite;
  // The first statement to fail ends connect() with its error, while the login itself stands until
  // disconnect().
  for (const auto& statement : sessionStatements(*dbms_))
    if (const int rc = execDirect(statement); rc != kRcOk) return rc;
  return kRcOk;
}

int Connection::runConnectStatement(std::string_view sql) {
  const std::string text = adaptSql(dbms_.value_or(Dbms::kOther), sql);
  if (text.empty()) return kRcOk;
  return execDirect(text);
}

namespace {

SQLULEN isolationAttribute(Isolation isolation) {
  switch (isolation) {
    case Isolation::kReadUncommitted:
      return SQL_TXN_READ_UNCOMMITTED;
    case Isolation::kReadCommitted:
      break;
    case Isolation::kRepeatableRead:
      return SQL_TXN_REPEATABLE_READ;
    case Isolation::kSerializable:
      return SQL_TXN_SERIALIZABLE;
  }
  // Shared by kReadCommitted and by a value outside the enumeration, so each path returns a level.
  return SQL_TXN_READ_COMMITTED;
}

}  // namespace

int Connection::open(Isolation level, bool transaction_integrity) {
  const SQLULEN isolation = isolationAttribute(level);
  clearError();
  if (!connected_) {
    recordError("Connection not open.", "08003", 0);
    return kRcError;
  }
  // A bit mask of the levels the driver offers. One it lacks is skipped without an error and the
  // driver's default stays: with only serializable (8) offered, read uncommitted (1) gives 8 & 1 =
  // 0.
  SQLUINTEGER supported = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(odbc_->dbc, SQL_TXN_ISOLATION_OPTION, &supported, 0, nullptr)) &&
      (supported & isolation) != 0) {
    // Done before manual commit is switched on, since ODBC does not allow the level to change
    // inside an open transaction.
    SQLSetConnectAttr(odbc_->dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(isolation),
                      0);
  }
  if (!transaction_integrity) {
    // With the flag off, beginWork() returns at once and no BEGIN is sent.
    own_transactions_ = false;  // the driver's autocommit, on every system
    return kRcOk;
  }
  // The driver's autocommit stays on here; beginWork() opens the transactions with its own
  // statement.
  if (own_transactions_) return kRcOk;
  const SQLRETURN rc = SQLSetConnectAttr(odbc_->dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  if (!SQL_SUCCEEDED(rc)) {
    Odbc::recordError(*this, SQL_HANDLE_DBC, odbc_->dbc);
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
  // The initial -1 equals neither 0 nor 1, so the first call after a connect sends the setting;
  // later calls with the same value cost nothing.
  if (!connected_ || dbms_ != Dbms::kPostgres || server_cursor_ == static_cast<int>(on)) return;
  SQLSetConnectAttr(odbc_->dbc, kPsqlOdbcUseDeclareFetch, reinterpret_cast<SQLPOINTER>(on ? 1 : 0),
                    0);
  server_cursor_ = on ? 1 : 0;
}

int Connection::beginWork(bool write_lock) {
  // One BEGIN serves all statements up to the commit or rollback; SQLite refuses a second one
  // inside a transaction.
  if (!own_transactions_ || in_transaction_ || !write_lock) return kRcOk;
  const int rc = execDirect("BEGIN IMMEDIATE");
  // Set only after success: when another writer holds the lock, the flag stays off and a repeated
  // call sends BEGIN again.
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
    // SQLite reports an error for a COMMIT with no transaction open, so an empty unit of work
    // succeeds here without one.
    if (!in_transaction_) return kRcOk;
    const int rc = execDirect("COMMIT");
    // A COMMIT that meets a lock leaves SQLite's transaction open; the flag stays on so that a
    // repeat sends COMMIT again.
    if (rc == kRcOk) in_transaction_ = false;
    return rc;
  }
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, odbc_->dbc, SQL_COMMIT);
  if (!SQL_SUCCEEDED(rc)) {
    Odbc::recordError(*this, SQL_HANDLE_DBC, odbc_->dbc);
    return kRcError;
  }
  return kRcOk;
}

int Connection::rollback() {
  clearError();
  // Unlike commit(), this succeeds without a connection: there is no work left to undo.
  if (!connected_) return kRcOk;
  if (own_transactions_) {
    if (!in_transaction_) return kRcOk;
    // Cleared before the statement, whatever its result: after some errors SQLite has already
    // rolled back by itself and ROLLBACK fails, and the next beginWork() must still start a new
    // transaction.
    in_transaction_ = false;
    return execDirect("ROLLBACK");
  }
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, odbc_->dbc, SQL_ROLLBACK);
  if (!SQL_SUCCEEDED(rc)) {
    Odbc::recordError(*this, SQL_HANDLE_DBC, odbc_->dbc);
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
    SQLEndTran(SQL_HANDLE_DBC, odbc_->dbc, SQL_ROLLBACK);
  in_transaction_ = false;
  autocommit_ = true;
  // What the driver was last told is not relied on after a new login, so useServerCursor() sends
  // it again.
  server_cursor_ = -1;
  SQLDisconnect(odbc_->dbc);
  connected_ = false;
}

int Connection::execDirect(std::string_view sql) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, odbc_->dbc, &stmt))) {
    Odbc::recordError(*this, SQL_HANDLE_DBC, odbc_->dbc);
    return kRcError;
  }
  // SQL_NTS needs a terminating zero, which a string_view does not promise.
  const std::string text(sql);
  const SQLRETURN rc = SQLExecDirect(stmt, sqlText(text), SQL_NTS);
  int result = kRcOk;
  // An ODBC 3 driver returns SQL_NO_DATA for an UPDATE or DELETE that touches no row; that is a
  // success here.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    // Read before the handle is freed below, as its diagnostics go with it.
    Odbc::recordError(*this, SQL_HANDLE_STMT, stmt);
    result = kRcError;
  } else {
    clearError();
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return result;
}

std::optional<IdentifierStorage> Connection::identifierStorage() const {
  SQLUSMALLINT stored = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(odbc_->dbc, SQL_IDENTIFIER_CASE, &stored, 0, nullptr)))
    return std::nullopt;
  switch (stored) {
    case SQL_IC_UPPER:
      return IdentifierStorage::kUpper;
    case SQL_IC_LOWER:
      return IdentifierStorage::kLower;
    case SQL_IC_SENSITIVE:
      return IdentifierStorage::kAsWrittenCaseSensitive;
    // Takes in SQL_IC_MIXED: kept as written, compared without regard to case.
    default:
      return IdentifierStorage::kAsWritten;
  }
}

std::optional<std::string> Connection::identifierQuote() const {
  char quote[8] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(
          SQLGetInfo(odbc_->dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)))
    return std::nullopt;
  return std::string(quote);
}

std::optional<Dbms> Connection::dbms() const {
  // A failed first login has no system name yet; kOther lets the classifier still map its error.
  // After a disconnect the name remains and the last system is given. An empty result, from a name
  // not recognised, makes the classifier stop the program at the first error.
  if (!connected_ && dbms_name_.empty()) return Dbms::kOther;
  return dbms_;
}

}  // namespace kex::data
