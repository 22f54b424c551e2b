/*
 * Gives each data-access test a fresh database and a second, independent way into it. SetUp
 * installs the scripted interface, resets the default store and leaves the address of a new SQLite
 * file or scratch PostgreSQL database in connection_string_, which setupSql and connect both use.
 * SetUp does not connect the store, so a test can create its tables first and call connect
 * afterwards. RawOdbc reports errors as text, so a test can also expect a statement to fail.
 */
#include "database/db_fixture.h"

#include "base/config.h"
#include "data/default_store.h"

namespace kex::test {

namespace {
// ODBC wants a non-const pointer even for text it only reads. The pointer is valid only as long as
// s lives unchanged.
SQLCHAR* sqlText(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// Reads the first record only. The zeroed buffers make the result " 0 " when there is none, so a
// failure never comes back as an empty text.
std::string diagnostic(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[8] = {}, text[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
  return std::string(reinterpret_cast<char*>(state)) + " " + std::to_string(native) + " " +
         reinterpret_cast<char*>(text);
}
}  // namespace

RawOdbc::RawOdbc(const std::string& cs, bool autocommit) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  // The version must be set before a connection handle can be allocated from the environment.
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, sqlText(cs), SQL_NTS, nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) ADD_FAILURE() << "raw connect: " << diagnostic(SQL_HANDLE_DBC, dbc_);
  if (!autocommit)
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      0);
}

RawOdbc::~RawOdbc() {
  // An open transaction makes SQLDisconnect fail, so it is rolled back first; uncommitted work is
  // lost.
  SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::string RawOdbc::exec(const std::string& sql) {
  SQLHSTMT st = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
  const SQLRETURN rc = SQLExecDirect(st, sqlText(sql), SQL_NTS);
  std::string error;
  // An UPDATE or DELETE that meets no row returns SQL_NO_DATA, which is no error here. The
  // diagnostic must be read before the handle is freed.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) error = diagnostic(SQL_HANDLE_STMT, st);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return error;
}

std::optional<std::string> RawOdbc::scalar(const std::string& sql) {
  SQLHSTMT st = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
  std::optional<std::string> out;
  if (SQL_SUCCEEDED(SQLExecDirect(st, sqlText(sql), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(st))) {
    char buf[512] = {};
    SQLLEN ind = 0;
    SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
    // NULL becomes an empty text, while no row leaves out without a value. The buffer holds at
    // most 511 characters.
    out = ind == SQL_NULL_DATA ? std::string() : std::string(buf);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return out;
}

std::string RawOdbc::commit() {
  if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT))) return "";
  return diagnostic(SQL_HANDLE_DBC, dbc_);
}

Backend DataStoreTest::backend() {
#ifdef KEX_TEST_BACKEND_POSTGRES
  return Backend::kPostgres;
#else
  return Backend::kSqlite;
#endif
}

void DataStoreTest::SetUp() {
  auto scripted = std::make_unique<kex::ui::ScriptedUi>();
  ui_ = scripted.get();
  kex::ui::install(std::move(scripted));
  data::resetDefaultStore();
  if (backend() == Backend::kPostgres) {
    auto cs = postgresConnectionString();
    if (!cs) {
      // Set first, because both macros below leave SetUp.
      skipped_ = true;
      if (databaseRequired()) FAIL() << "KEX_TEST_PG is not set";
      GTEST_SKIP() << "no PostgreSQL (KEX_TEST_PG)";
    }
    pg_ = std::make_unique<ScratchPostgres>(*cs);
    connection_string_ = pg_->connectionString();
  } else {
    dir_ = std::make_unique<TempDir>();
    connection_string_ = sqliteConnectionString(dir_->path() / "test.db");
  }
}

void DataStoreTest::TearDown() {
  // The store lets go of the database before the scratch database or folder is removed.
  data::resetDefaultStore();
  Config::global().clear();
  pg_.reset();
  dir_.reset();
}

void DataStoreTest::setupSql(const std::string& sql) {
  if (pg_) {
    pg_->exec(sql);
    return;
  }
  RawOdbc raw(connection_string_);
  // The SQLite driver takes one statement per call.
  std::size_t from = 0;
  // Cuts at each semicolon, so sql must not hold one inside a quoted text. Blank pieces, such as
  // the one after a final semicolon, are skipped.
  while (from < sql.size()) {
    std::size_t to = sql.find(';', from);
    if (to == std::string::npos) to = sql.size();
    const std::string one = sql.substr(from, to - from);
    if (one.find_first_not_of(" \n\t") != std::string::npos) {
      const std::string err = raw.exec(one);
      if (!err.empty()) ADD_FAILURE() << "SQL failed: " << err << "\n" << one;
    }
    from = to + 1;
  }
}

void DataStoreTest::connect() {
  // Settings left from before must not mix with the test's own, and the data source must be set
  // before the store connects.
  Config::global().clear();
  Config::global().set("DefaultDataSource", connection_string_);
  data::connectDefaultStore();
}

}  // namespace kex::test
