// Fetches 1,000,000 rows of five typed columns (text 7, date, long, short,
// double) from an SQLite database, once through the statement contract
// (blocks of 10 and of 100: declare, bind, fetch first/next, get columns into
// typed receiving buffers) and once with plain ODBC calls (SQLBindCol with
// the same block size, values read straight from the bound arrays), and
// prints the median time of each and the median of their ratio per round,
// the two run by turns. Goal: the layer within 1.2 times the plain calls.
//
//   bench_data_fetch [--pairs P] [rows] [folder]
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/config.h"
#include "data/connection.h"
#include "data/data_access.h"
#include "data/default_store.h"
#include "paired.h"

namespace {

using namespace kex::data;

constexpr const char* kSelect =
    "SELECT CDocuTip, CDocuFchEm, CDocuNro, CDocuStatu, CDocuCanti FROM CDOCUM ORDER BY rowid";

struct Checksum {
  double sum = 0;
  std::uint64_t rows = 0;
  void add(const char* tip, int year, std::int32_t nro, std::int16_t status, double quantity) {
    sum += static_cast<unsigned char>(tip[0]) + year + nro + status + quantity;
    ++rows;
  }
};

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) {
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
  SQLCHAR state[8] = {}, text[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
  std::fprintf(stderr, "%s: %s %s\n", what, state, text);
  std::exit(1);
}

// A plain ODBC connection: the rows' set-up and the baseline.
struct PlainConnection {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  explicit PlainConnection(const std::string& cs) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    check(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)cs.c_str(), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc, "connect");
  }
  ~PlainConnection() {
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

void createRows(const std::string& cs, long rows) {
  PlainConnection db(cs);
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_STMT, db.dbc, &st);
  const std::string sql[] = {
      "CREATE TABLE CDOCUM (CDocuTip char(7), CDocuFchEm date, CDocuNro integer, "
      "CDocuStatu smallint, CDocuCanti double precision)",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(rows) +
          ") INSERT INTO CDOCUM SELECT CASE i % 3 WHEN 0 THEN 'FC' WHEN 1 THEN 'REMITO' ELSE "
          "'NCA' END, date('2025-07-01', '+' || (i % 500) || ' days'), i, i % 7 - 1, "
          "i * 0.125 FROM n"};
  for (const auto& s : sql)
    check(SQLExecDirect(st, (SQLCHAR*)s.c_str(), SQL_NTS), SQL_HANDLE_STMT, st, "setup");
  SQLFreeHandle(SQL_HANDLE_STMT, st);
}

// The plain calls: the same binding the layer makes, column-wise arrays of
// `block` rows, read straight from the arrays.
Checksum plainOdbc(SQLHDBC dbc, SQLULEN block) {
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
  std::vector<char> tip(block * 8), date(block * 25);
  std::vector<SQLINTEGER> nro(block);
  std::vector<SQLSMALLINT> status(block);
  std::vector<SQLDOUBLE> quantity(block);
  std::vector<SQLLEN> ind(block * 5);
  SQLULEN fetched = 0;
  SQLSetStmtAttr(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
  SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0);
  SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  check(SQLPrepare(st, (SQLCHAR*)kSelect, SQL_NTS), SQL_HANDLE_STMT, st, "prepare");
  SQLBindCol(st, 1, SQL_C_CHAR, tip.data(), 8, &ind[0]);
  SQLBindCol(st, 2, SQL_C_CHAR, date.data(), 25, &ind[block]);
  SQLBindCol(st, 3, SQL_C_SLONG, nro.data(), 0, &ind[2 * block]);
  SQLBindCol(st, 4, SQL_C_SSHORT, status.data(), 0, &ind[3 * block]);
  SQLBindCol(st, 5, SQL_C_DOUBLE, quantity.data(), 0, &ind[4 * block]);
  check(SQLExecute(st), SQL_HANDLE_STMT, st, "execute");
  Checksum sum;
  for (;;) {
    const SQLRETURN rc = SQLFetch(st);
    if (rc == SQL_NO_DATA) break;
    check(rc, SQL_HANDLE_STMT, st, "fetch");
    for (SQLULEN r = 0; r < fetched; ++r) {
      const char* d = &date[r * 25];
      const int year = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
      sum.add(&tip[r * 8], year, nro[r], status[r], quantity[r]);
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return sum;
}

// The statement contract on the default data store, as a generated
// procedure uses it.
Checksum throughLayer(int block) {
  const int conn = defaultHandle();
  const std::string id = "B" + std::to_string(block);
  int h = -1;
  if (!isDeclared(conn, id, h)) {
    h = declare(conn, "BENCH", id, "", 0);
    setCommandText(h, kSelect);
    setFetchSize(h, block);
    bindColumn(h, 1, CType::kText, 7);
    bindColumn(h, 2, CType::kDate);
    bindColumn(h, 3, CType::kLong);
    bindColumn(h, 4, CType::kShort);
    bindColumn(h, 5, CType::kDouble);
  }
  std::string tip(7, ' ');
  kex::Date emitted;
  std::int32_t nro = 0;
  std::int16_t status = 0;
  double quantity = 0;
  Checksum sum;
  for (int st = fetchFirst(h); st != kStatusEndOfData; st = fetchNext(h)) {
    getColumn(h, 1, tip);
    getColumn(h, 2, emitted);
    getColumn(h, 3, nro);
    getColumn(h, 4, status);
    getColumn(h, 5, quantity);
    sum.add(tip.c_str(), emitted.year(), nro, status, quantity);
  }
  markClosable(h);
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = kex::bench::takePairs(argc, argv);
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2])
               : std::filesystem::temp_directory_path() / ("kex-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path db = dir / "bench.db";
  std::filesystem::remove(db);
  const std::string cs = "Driver=SQLite3;Database=" + db.string() + ";";
  createRows(cs, rows);

  kex::Config::global().clear();
  kex::Config::global().set("DefaultDataSource", cs);
  connectDefaultStore();

  std::printf("fetch %ld rows x 5 typed columns from SQLite\n", rows);
  bool ok = true;
  // The baseline connects with the driver options the layer adds on SQLite,
  // so that both read the rows the same way (stepped as they are fetched).
  PlainConnection baseline(cs + connectAttributes(Dbms::kSqlite, cs));
  for (int block : {10, 100}) {
    const auto block_rows = static_cast<SQLULEN>(block);
    Checksum plain, ours;
    kex::bench::Rounds rounds;
    rounds.add("plain", [&] {
      return kex::bench::timed([&] { return plain = plainOdbc(baseline.dbc, block_rows), 0L; });
    });
    rounds.add("ours",
               [&] { return kex::bench::timed([&] { return ours = throughLayer(block), 0L; }); });
    rounds.run(pairs);
    std::printf("block %3d: plain ODBC %.3f s, statement contract %.3f s (medians)\n", block,
                rounds.medianSeconds("plain"), rounds.medianSeconds("ours"));
    kex::bench::printGoal("block " + std::to_string(block) + " statement contract / plain ODBC",
                          rounds.timeRatio("ours", "plain"), 1.2);
    if (plain.rows != ours.rows || plain.sum != ours.sum) {
      std::printf("  MISMATCH: %llu rows / %.1f against %llu rows / %.1f\n",
                  static_cast<unsigned long long>(plain.rows), plain.sum,
                  static_cast<unsigned long long>(ours.rows), ours.sum);
      ok = false;
    }
  }
  endOfRun();
  resetDefaultStore();
  if (argc <= 2) std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
