/*
 * Does the same repair over plain ODBC in two ways: rawRepairLoop reads and updates line by line,
 * and setBasedRepair leaves the work to a single UPDATE. Both open a RawConnection, which starts a
 * manual transaction, and commit once at the end. In the loop, parameters and columns are bound
 * once to local variables, so data passes from one statement to the next by filling those
 * variables before each execute. The document scan goes in blocks, each started again from the
 * last key read.
 */
#include "raw_loop.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "data/dbms.h"
#include "data/server_plan.h"
#include "repair/afixcdl1.h"

namespace kex::bench {
namespace {

// The buffers start zeroed, so the message is still well formed when the handle has no diagnostic
// record to give.
[[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE h, const char* what) {
  SQLCHAR state[8] = {}, text[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
  throw std::runtime_error(std::string(what) + ": [" + reinterpret_cast<char*>(state) + "] " +
                           reinterpret_cast<char*>(text));
}

// SQL_NO_DATA passes as success, so a caller for whom the absence of a row matters must test for
// it itself.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) {
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail(type, h, what);
}

// ODBC declares its input text non-const, hence the cast. The pointer is good only while `s` lives
// unchanged.
SQLCHAR* sqlText(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// The connection as the data-access layer makes it: its connect attributes,
// its session statements, the no-wait setting, manual commit.
class RawConnection {
 public:
  RawConnection(const std::string& connection_string, const std::string& attributes = {}) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    // The word "SQLite", in this case, anywhere in the string selects SQLite; everything else is
    // taken as PostgreSQL.
    dbms_ = connection_string.find("SQLite") != std::string::npos ? data::Dbms::kSqlite
                                                                  : data::Dbms::kPostgres;
    std::string cs = connection_string;
    // The attributes are appended as further key=value pairs, so the string must end in a
    // semicolon first: "Database=x" becomes "Database=x;" before they follow.
    if (!cs.empty() && cs.back() != ';') cs += ';';
    cs += data::connectAttributes(dbms_, cs);
    cs += attributes;
    check(SQLDriverConnect(dbc_, nullptr, sqlText(cs), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc_, "connect");
    for (const auto& s : data::sessionStatements(dbms_)) direct(s);
    if (const std::string nowait = data::adaptSql(dbms_, "SET LOCK MODE TO NOT WAIT");
        !nowait.empty())
      direct(nowait);
    if (dbms_ == data::Dbms::kSqlite) {
      // SQLite's transaction is opened by hand while ODBC stays in autocommit, which is why
      // commit() sends a plain COMMIT there. IMMEDIATE takes the write lock now, so a database
      // busy with another writer fails here and not at the first update.
      direct("BEGIN IMMEDIATE");
    } else {
      // The isolation level is set before autocommit goes off, since ODBC does not let it change
      // inside an open transaction. The session statements above have run by then, each committed
      // on its own.
      SQLSetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION,
                        reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_UNCOMMITTED), 0);
      SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                        0);
    }
  }
  ~RawConnection() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  void direct(const std::string& sql) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
    check(SQLExecDirect(st, sqlText(sql), SQL_NTS), SQL_HANDLE_STMT, st, "direct");
    SQLFreeHandle(SQL_HANDLE_STMT, st);
  }
  void commit() {
    if (dbms_ == data::Dbms::kSqlite) {
      direct("COMMIT");
    } else {
      check(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_HANDLE_DBC, dbc_, "commit");
    }
  }
  // psqlODBC's switch of its server cursor for the statements prepared and
  // executed after it.
  void serverCursor(bool on) {
    if (dbms_ == data::Dbms::kPostgres)
      SQLSetConnectAttr(dbc_, 65539, reinterpret_cast<SQLPOINTER>(on ? 1 : 0), 0);
  }
  // PostgreSQL: statements planned on the server by name, as the layer
  // plans them; `casts` gives each parameter's cast.
  bool server_plans = false;
  SQLHSTMT prepare(const std::string& sql, const std::vector<std::string>& casts = {}) {
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
    std::string text = data::adaptSql(dbms_, sql);
    // Only a statement given casts is planned by name, so an empty list keeps a statement out of
    // it. `server_plans` must be set before the first prepare, because it is read here and not at
    // execution.
    if (server_plans && !casts.empty() && dbms_ == data::Dbms::kPostgres) {
      // The counter gives each plan its own name, bench_plan_1, bench_plan_2 and so on, as
      // PostgreSQL refuses a second PREPARE under a name the session already holds.
      const auto plan = data::serverPlan(text, "bench_plan_" + std::to_string(++plans_), casts);
      if (!plan) throw std::runtime_error("no server plan for " + text);
      // The PREPARE is sent at once, and what ODBC prepares below is the plan's execute text in
      // place of the original statement.
      direct(plan->prepare);
      text = plan->execute;
    }
    check(SQLPrepare(st, sqlText(text), SQL_NTS), SQL_HANDLE_STMT, st, "prepare");
    return st;
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  data::Dbms dbms_;
  int plans_ = 0;
};

void bindText(SQLHSTMT st, SQLUSMALLINT n, char* buf, SQLLEN* len, SQLULEN width) {
  // ODBC keeps the addresses and reads `buf` and `len` only at SQLExecute, so both must outlive
  // the statement's last execution. `buf` holds `width` characters and a NUL, hence width + 1
  // bytes.
  check(SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, width, 0, buf,
                         static_cast<SQLLEN>(width + 1), len),
        SQL_HANDLE_STMT, st, "bind text");
}
// Numbers without decimals go as the layer sends them: SQL numeric, or on
// PostgreSQL an integer type, so that the key columns' indexes serve.
bool g_postgres = false;
SQLSMALLINT numericType(SQLULEN digits) {
  if (!g_postgres) return SQL_NUMERIC;
  // Nine digits fit a 32-bit integer (999,999,999 is below 2,147,483,647) but ten may not, so a
  // key of 7 digits goes as INTEGER and the product's 15 as BIGINT.
  return digits <= 9 ? SQL_INTEGER : SQL_BIGINT;
}
void bindNumber(SQLHSTMT st, SQLUSMALLINT n, SQLSMALLINT c_type, void* v, SQLULEN digits) {
  check(SQLBindParameter(st, n, SQL_PARAM_INPUT, c_type, numericType(digits), digits, 0, v, 0,
                         nullptr),
        SQL_HANDLE_STMT, st, "bind number");
}
void bindLong(SQLHSTMT st, SQLUSMALLINT n, SQLINTEGER* v, SQLULEN digits) {
  bindNumber(st, n, SQL_C_SLONG, v, digits);
}
void bindShort(SQLHSTMT st, SQLUSMALLINT n, SQLSMALLINT* v, SQLULEN digits) {
  bindNumber(st, n, SQL_C_SSHORT, v, digits);
}
void bindDate(SQLHSTMT st, SQLUSMALLINT n, char* buf, SQLLEN* len) {
  check(SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_TYPE_DATE, 10, 0, buf, 11, len),
        SQL_HANDLE_STMT, st, "bind date");
}

// A date column received as text: blank, null or a year below 100 is empty.
bool emptyDate(const char* text, SQLLEN ind) {
  // For a null ODBC leaves the buffer as it was, perhaps with an earlier row's date, so the
  // indicator is tested before a digit is read.
  if (ind == SQL_NULL_DATA || ind < 4) return true;
  int year = 0;
  for (int i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return true;
    year = year * 10 + (text[i] - '0');
  }
  return year < 100;
}

// A key text as the layer sends a text parameter on these systems: at most
// `width` characters, without trailing blanks, NUL-terminated.
void copyKey(char* dst, const char* src, std::size_t width) {
  // `dst` needs width + 1 bytes. "FC" padded to seven characters becomes "FC", and a text all of
  // blanks becomes empty.
  std::size_t n = strnlen(src, width);
  while (n > 0 && src[n - 1] == ' ') --n;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace

long rawRepairLoop(const std::string& connection_string, const LoopSettings& settings) {
  RawConnection db(connection_string, settings.attributes);
  db.server_plans = settings.server_plans;
  // Must be set before the first number is bound, because numericType reads it at bind time.
  g_postgres = connection_string.find("SQLite") == std::string::npos;
  // The document scan in the run's blocks (its statement and block size),
  // ten rows per fetch, column-wise bound. Parameters: the block's first
  // possible date, the date after which every document counts, the last
  // key read.
  constexpr int kBlock = 10;
  // The block counter is compared for equality once per fetch. With a block of 25 it would go from
  // 20 to 30, never match, and the scan would stop at the end of its first block.
  static_assert(repair::kScanBlock % kBlock == 0, "a block ends at the end of a fetch");
  // The server cursor is switched on around the scan's prepare, and again around each of its
  // executions, so that the statements on single lines run without it.
  if (settings.scan_cursor) db.serverCursor(true);
  SQLHSTMT docs = db.prepare(
      std::string(repair::sql::kDocuments),
      settings.scan_cursor ? std::vector<std::string>{}
                           : std::vector<std::string>{"::date", "::date", "", "::int4", "::int4"});
  SQLSetStmtAttr(docs, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
  SQLULEN fetched = 0;
  SQLSetStmtAttr(docs, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  char d_tip[kBlock][8];
  char d_fch[kBlock][25];
  SQLINTEGER d_nro[kBlock], d_acr[kBlock];
  SQLSMALLINT d_sta[kBlock];
  SQLLEN i_tip[kBlock], i_fch[kBlock], i_nro[kBlock], i_acr[kBlock], i_sta[kBlock];
  SQLBindCol(docs, 1, SQL_C_CHAR, d_tip, 8, i_tip);
  SQLBindCol(docs, 2, SQL_C_CHAR, d_fch, 25, i_fch);
  SQLBindCol(docs, 3, SQL_C_SLONG, d_nro, 0, i_nro);
  SQLBindCol(docs, 4, SQL_C_SLONG, d_acr, 0, i_acr);
  SQLBindCol(docs, 5, SQL_C_SSHORT, d_sta, 0, i_sta);
  // The first block: from the start date, every document after the day
  // before it; the key is empty, as the run leaves it.
  char from[11] = "2025-07-01", after[11] = "2025-06-30";
  SQLLEN from_len = 10, after_len = 10;
  char k_tip[8] = "";
  SQLLEN k_tip_len = SQL_NTS;
  SQLINTEGER k_nro = 0, k_acr = 0;
  // The scan's parameters stay bound to these variables, so the next block is asked for just by
  // overwriting them and executing again.
  bindDate(docs, 1, from, &from_len);
  bindDate(docs, 2, after, &after_len);
  bindText(docs, 3, k_tip, &k_tip_len, 7);
  bindLong(docs, 4, &k_nro, 7);
  bindLong(docs, 5, &k_acr, 6);
  if (settings.scan_cursor) db.serverCursor(false);

  // The line list of one document.
  SQLHSTMT list = db.prepare(
      "SELECT CDocuNroLi, CDocuTip, CDocuNro, Nro_acreed FROM CDOCUL WHERE (CDocuTip = ? AND "
      "CDocuNro = ? AND Nro_acreed = ?) AND (CDocuTip = ? and CDocuNro = ? and Nro_acreed = ?) "
      "ORDER BY CDocuTip, CDocuNro, Nro_acreed ",
      {"", "::int4", "::int4", "", "::int4", "::int4"});
  // The document's key, its type without trailing blanks as the run sends
  // it (the same rows through SQLite's RTRIM collation, but not the same
  // work).
  char p_tip[8] = "";
  SQLLEN p_tip_len = SQL_NTS;
  SQLINTEGER p_nro = 0, p_acr = 0;
  SQLSMALLINT p_lin = 0;
  // ODBC markers go by position, so the key that appears twice in the text is bound twice, to the
  // same variables. The line read and the update are bound to them too: filling p_tip, p_nro and
  // p_acr once per document serves all three statements.
  bindText(list, 1, p_tip, &p_tip_len, 7);
  bindLong(list, 2, &p_nro, 7);
  bindLong(list, 3, &p_acr, 6);
  bindText(list, 4, p_tip, &p_tip_len, 7);
  bindLong(list, 5, &p_nro, 7);
  bindLong(list, 6, &p_acr, 6);
  SQLSMALLINT l_lin = 0;
  char l_tip[8];
  SQLINTEGER l_nro = 0, l_acr = 0;
  SQLLEN li[4];
  SQLBindCol(list, 1, SQL_C_SSHORT, &l_lin, 0, &li[0]);
  SQLBindCol(list, 2, SQL_C_CHAR, l_tip, 8, &li[1]);
  SQLBindCol(list, 3, SQL_C_SLONG, &l_nro, 0, &li[2]);
  SQLBindCol(list, 4, SQL_C_SLONG, &l_acr, 0, &li[3]);

  // The read of one line for update.
  SQLHSTMT line = db.prepare(
      "SELECT CDocuTip, CDocuNro, Nro_acreed, CLogFecha, CDocuNroLi, Cod_prod, CDocuCanti FROM "
      "CDOCUL WHERE CDocuTip = ? AND CDocuNro = ? AND Nro_acreed = ? AND CDocuNroLi = ?  FOR "
      "UPDATE OF CLogFecha",
      {"", "::int4", "::int4", "::int4"});
  bindText(line, 1, p_tip, &p_tip_len, 7);
  bindLong(line, 2, &p_nro, 7);
  bindLong(line, 3, &p_acr, 6);
  bindShort(line, 4, &p_lin, 3);
  char r_tip[8], r_log[25];
  SQLINTEGER r_nro = 0, r_acr = 0;
  SQLSMALLINT r_lin = 0;
  double r_cod = 0, r_can = 0;
  SQLLEN ri[7];
  SQLBindCol(line, 1, SQL_C_CHAR, r_tip, 8, &ri[0]);
  SQLBindCol(line, 2, SQL_C_SLONG, &r_nro, 0, &ri[1]);
  SQLBindCol(line, 3, SQL_C_SLONG, &r_acr, 0, &ri[2]);
  SQLBindCol(line, 4, SQL_C_CHAR, r_log, 25, &ri[3]);
  SQLBindCol(line, 5, SQL_C_SSHORT, &r_lin, 0, &ri[4]);
  SQLBindCol(line, 6, SQL_C_DOUBLE, &r_cod, 0, &ri[5]);
  SQLBindCol(line, 7, SQL_C_DOUBLE, &r_can, 0, &ri[6]);

  // The product lookup.
  SQLHSTMT prod = db.prepare("SELECT Des_prod FROM PRODUC WHERE Cod_prod = ? ", {"::int8"});
  double p_cod = 0;
  // The code travels as a double, which holds every whole number of 15 digits exactly.
  bindNumber(prod, 1, SQL_C_DOUBLE, &p_cod, 15);
  char des[41] = {};
  SQLLEN des_ind = 0;
  SQLBindCol(prod, 1, SQL_C_CHAR, des, sizeof des, &des_ind);

  // The update of the line.
  SQLHSTMT upd = db.prepare(
      "UPDATE CDOCUL SET CLogFecha=?  WHERE CDocuTip = ? AND CDocuNro = ? AND Nro_acreed = ? AND "
      "CDocuNroLi = ?",
      {"::date", "", "::int4", "::int4", "::int4"});
  char u_log[11];
  SQLLEN u_log_len = 10;
  bindDate(upd, 1, u_log, &u_log_len);
  bindText(upd, 2, p_tip, &p_tip_len, 7);
  bindLong(upd, 3, &p_nro, 7);
  bindLong(upd, 4, &p_acr, 6);
  bindShort(upd, 5, &p_lin, 3);

  long repaired = 0;
  int read_in_block = repair::kScanBlock;  // the first block is run as a next one
  for (;;) {
    if (read_in_block == repair::kScanBlock) {
      // Executing again with the cursor still open would be an error, so it is closed first. The
      // bindings survive the close, and on the first pass there is nothing to close.
      SQLFreeStmt(docs, SQL_CLOSE);
      if (settings.scan_cursor) db.serverCursor(true);
      check(SQLExecute(docs), SQL_HANDLE_STMT, docs, "scan");
      if (settings.scan_cursor) db.serverCursor(false);
      read_in_block = 0;
    }
    const SQLRETURN rc = SQLFetch(docs);
    // A last block that is not full ends here. When the documents fill their blocks exactly, one
    // more block is run, and it comes back empty.
    if (rc == SQL_NO_DATA) break;
    check(rc, SQL_HANDLE_STMT, docs, "scan fetch");
    for (SQLULEN d = 0; d < fetched; ++d) {
      // After a full block the next one follows this document: its date
      // and its key.
      if (++read_in_block == repair::kScanBlock) {
        // This comes before the status test because the block's last document may be one that is
        // skipped; its key must still be taken, or the next block would read the same rows again.
        // Both dates become that document's date, and the ten bytes copied leave the closing NUL
        // in place.
        std::memcpy(from, d_fch[d], 10);
        std::memcpy(after, d_fch[d], 10);
        copyKey(k_tip, d_tip[d], 7);
        k_nro = d_nro[d];
        k_acr = d_acr[d];
      }
      if (d_sta[d] < 0) continue;
      copyKey(p_tip, d_tip[d], 7);
      p_nro = d_nro[d];
      p_acr = d_acr[d];
      const bool qualifies =
          std::strncmp(p_tip, "FC", 2) == 0 || std::strncmp(p_tip, "NC", 2) == 0 ||
          std::strncmp(p_tip, "ND", 2) == 0 || std::strncmp(p_tip, "REMI", 4) == 0;
      check(SQLExecute(list), SQL_HANDLE_STMT, list, "line list");
      for (;;) {
        const SQLRETURN lr = SQLFetch(list);
        if (lr == SQL_NO_DATA) break;
        check(lr, SQL_HANDLE_STMT, list, "line list fetch");
        // The line number goes to both the read for update and the update, which share p_lin.
        p_lin = l_lin;
        check(SQLExecute(line), SQL_HANDLE_STMT, line, "line read");
        const SQLRETURN fr = SQLFetch(line);
        check(fr, SQL_HANDLE_STMT, line, "line fetch");
        // A line that is no longer found by its key is passed over, with no product lookup and no
        // update.
        if (fr != SQL_NO_DATA) {
          p_cod = r_cod;
          check(SQLExecute(prod), SQL_HANDLE_STMT, prod, "product");
          // A product that does not exist gives SQL_NO_DATA, which check lets through, so the line
          // is updated all the same.
          check(SQLFetch(prod), SQL_HANDLE_STMT, prod, "product fetch");
          SQLFreeStmt(prod, SQL_CLOSE);
          const bool empty = emptyDate(r_log, ri[3]);
          // Every line read is written, whatever its date. With a document of 2025-07-03, an empty
          // date becomes 2025-07-03 for type "FC" and is counted, and becomes 0001-01-01 for a
          // type such as "XX" without being counted; a filled date goes back as it was.
          if (empty && qualifies) {
            ++repaired;
            std::memcpy(u_log, d_fch[d], 10);
          } else if (empty) {
            std::memcpy(u_log, "0001-01-01", 10);
          } else {
            std::memcpy(u_log, r_log, 10);
          }
          u_log[10] = 0;
          check(SQLExecute(upd), SQL_HANDLE_STMT, upd, "update");
          SQLFreeStmt(upd, SQL_CLOSE);
        }
        // Closed on both paths, row found or not, so that the next line can execute the statement
        // again.
        SQLFreeStmt(line, SQL_CLOSE);
      }
      SQLFreeStmt(list, SQL_CLOSE);
    }
  }
  SQLFreeStmt(docs, SQL_CLOSE);
  // The statements are freed while the connection is still open, and the commit comes last, so an
  // exception earlier in the loop leaves without committing.
  for (SQLHSTMT st : {docs, list, line, prod, upd}) SQLFreeHandle(SQL_HANDLE_STMT, st);
  db.commit();
  return repaired;
}

long setBasedRepair(const std::string& connection_string) {
  RawConnection db(connection_string);
  const bool sqlite = connection_string.find("SQLite") != std::string::npos;
  // A log date is empty when null, blank or of a year below 100.
  const std::string empty = sqlite ? "(l.CLogFecha IS NULL OR trim(l.CLogFecha) = '' OR "
                                     "substr(l.CLogFecha, 1, 4) < '0100')"
                                   : "(l.CLogFecha IS NULL OR l.CLogFecha < DATE '0100-01-01')";
  const std::string doc_key =
      "d.CDocuTip = l.CDocuTip AND d.CDocuNro = l.CDocuNro AND d.Nro_acreed = l.Nro_acreed";
  const std::string qualifies =
      "(substr(d.CDocuTip, 1, 2) IN ('FC', 'NC', 'ND') OR substr(d.CDocuTip, 1, 4) = 'REMI')";
  // SQLite accepts an alias on the table of an UPDATE only with AS.
  const std::string target = sqlite ? "CDOCUL AS l" : "CDOCUL l";
  const std::string zero = sqlite ? "'0001-01-01'" : "DATE '0001-01-01'";
  // The subquery picks the new date from the line's document, and the outer WHERE limits the
  // update to empty dates, so filled ones are not rewritten as they are in the loop. The EXISTS
  // keeps out lines without a document that counts; without it, a line with no document at all
  // would be set to null.
  SQLHSTMT st =
      db.prepare("UPDATE " + target + " SET CLogFecha = (SELECT CASE WHEN " + qualifies +
                 " THEN d.CDocuFchEm ELSE " + zero + " END FROM CDOCUM d WHERE " + doc_key +
                 ") WHERE " + empty + " AND EXISTS (SELECT 1 FROM CDOCUM d WHERE " + doc_key +
                 " AND d.CDocuFchEm >= '2025-07-01' AND d.CDocuStatu >= 0)");
  check(SQLExecute(st), SQL_HANDLE_STMT, st, "set-based update");
  SQLLEN written = 0;
  // The count covers each line the UPDATE wrote, those given 0001-01-01 included. When no line
  // matches, the execute may return SQL_NO_DATA, which check accepts.
  SQLRowCount(st, &written);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  db.commit();
  return static_cast<long>(written);
}

}  // namespace kex::bench
