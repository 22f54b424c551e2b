#include "data/dbms.h"

#include <regex>

#include "base/latin1.h"
#include "data/connection_string.h"

namespace kex::data {

std::optional<Dbms> dbmsFromName(std::string_view name) {
  const std::string n = upper(trim(name));
  if (n.empty()) return std::nullopt;
  if (n.find("INFORMIX") != std::string::npos || n == "IDS") return Dbms::kInformix;
  if (n.find("POSTGRES") != std::string::npos) return Dbms::kPostgres;
  if (n.find("SQLITE") != std::string::npos) return Dbms::kSqlite;
  return Dbms::kOther;
}

std::string_view dbmsLabel(Dbms dbms) {
  switch (dbms) {
    case Dbms::kInformix:
      return "Informix";
    case Dbms::kPostgres:
      return "PostgreSQL";
    case Dbms::kSqlite:
      return "SQLite";
    case Dbms::kOther:
      break;
  }
  return "other";
}

namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Informix native codes (SQLCODE / ISAM).
int informixStatus(long native) {
  switch (native) {
    case 100:
      return kStatusEndOfData;
    case -239:
    case -268:
    case -346:
      return kStatusDuplicate;
    case -243:
    case -244:
    case -245:
    case -246:
      return kStatusLocked;
    case -206:
    case -319:
    case -623:
      return kStatusNotFound;
    case -691:
      return kStatusMissingKey;
    default:
      return kStatusFatal;
  }
}

// PostgreSQL reports its SQLSTATE; psqlODBC's native code carries nothing.
int postgresStatus(std::string_view state) {
  if (state == "02000") return kStatusEndOfData;
  if (state == "23505") return kStatusDuplicate;
  // 55P03 lock_not_available (lock_timeout), 40P01 deadlock_detected.
  if (state == "55P03" || state == "40P01") return kStatusLocked;
  // 42P01 undefined_table, 42704 undefined_object (an index, a type).
  if (state == "42P01" || state == "42704") return kStatusNotFound;
  if (state == "23503") return kStatusMissingKey;
  return kStatusFatal;
}

// The SQLite ODBC driver reports every error as HY000 with SQLite's result
// code as the native code; the constraint kind is only in the text.
int sqliteStatus(long native, std::string_view state, std::string_view message) {
  if (state == "02000") return kStatusEndOfData;
  const long primary = native & 0xff;  // extended codes keep the primary in the low byte
  if (primary == 5 || primary == 6) return kStatusLocked;  // SQLITE_BUSY, SQLITE_LOCKED
  if (primary == 19) {                                     // SQLITE_CONSTRAINT
    if (contains(message, "UNIQUE constraint failed") || contains(message, "is not unique") ||
        contains(message, "must be unique"))
      return kStatusDuplicate;
    if (contains(message, "FOREIGN KEY constraint failed")) return kStatusMissingKey;
    return kStatusFatal;
  }
  if (primary == 1 && (contains(message, "no such table") || contains(message, "no such index")))
    return kStatusNotFound;
  return kStatusFatal;
}

// Any other system: the standard's SQLSTATEs.
int standardStatus(std::string_view state) {
  if (state == "02000") return kStatusEndOfData;
  if (state == "23505") return kStatusDuplicate;
  if (state == "HYT00" || state == "40001") return kStatusLocked;
  if (state == "42S02" || state == "42S12") return kStatusNotFound;
  return kStatusFatal;
}

}  // namespace

int statusOfError(Dbms dbms, long native, std::string_view state, std::string_view message) {
  switch (dbms) {
    case Dbms::kInformix:
      return informixStatus(native);
    case Dbms::kPostgres:
      return postgresStatus(state);
    case Dbms::kSqlite:
      return sqliteStatus(native, state, message);
    case Dbms::kOther:
      break;
  }
  return standardStatus(state);
}

namespace {

const std::regex& noWaitPattern() {
  static const std::regex re(R"(^\s*SET\s+LOCK\s+MODE\s+TO\s+NOT\s+WAIT\s*;?\s*$)",
                             std::regex::icase);
  return re;
}

// A trailing "FOR UPDATE" with or without its column list.
const std::regex& forUpdatePattern() {
  static const std::regex re(
      R"(\s+FOR\s+UPDATE(\s+OF\s+[A-Za-z_][A-Za-z0-9_.]*(\s*,\s*[A-Za-z_][A-Za-z0-9_.]*)*)?\s*$)",
      std::regex::icase);
  return re;
}

// Whether the text holds a parameter marker as the SQLite ODBC driver
// counts them: a '?' outside '...' and "..." (a doubled quote stays
// inside), up to the first NUL.
bool hasMarkerForSqliteDriver(std::string_view sql) {
  char quote = 0;
  for (std::size_t i = 0; i < sql.size() && sql[i] != '\0'; ++i) {
    const char c = sql[i];
    if (quote) {
      if (c == quote) {
        if (i + 1 < sql.size() && sql[i + 1] == quote)
          ++i;
        else
          quote = 0;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?') {
      return true;
    }
  }
  return false;
}

// The SQLite ODBC driver keeps the compiled form of a statement it takes
// for a query (one that starts with SELECT, PRAGMA or WITH) and resets it
// between executions; any other statement it compiles again at every
// execute. A write with parameters, run once per line, gets an unused
// common table expression in front: the same statement for SQLite,
// compiled once by the driver. Only with a parameter marker: a query
// without parameters the driver steps at the first fetch, not at execute.
std::string keptCompiledOnSqlite(std::string text) {
  static const std::regex write(R"(^\s*(INSERT|UPDATE|DELETE|REPLACE)\b)", std::regex::icase);
  if (!hasMarkerForSqliteDriver(text) || !std::regex_search(text, write)) return text;
  return "WITH kex_kept AS (SELECT 1) " + text;
}

}  // namespace

std::string adaptSql(Dbms dbms, std::string_view sql) {
  const std::string text(sql);
  switch (dbms) {
    case Dbms::kPostgres:
      if (std::regex_match(text, noWaitPattern())) return "SET lock_timeout = '1ms'";
      return std::regex_replace(text, forUpdatePattern(), " FOR UPDATE");
    case Dbms::kSqlite:
      if (std::regex_match(text, noWaitPattern())) return "";
      return keptCompiledOnSqlite(std::regex_replace(text, forUpdatePattern(), ""));
    case Dbms::kInformix:
    case Dbms::kOther:
      break;
  }
  return text;
}

std::string connectAttributes(Dbms dbms, std::string_view connection_string) {
  std::string extra;
  auto add = [&](std::string_view keyword, std::string_view value) {
    if (!connectionStringValue(connection_string, keyword))
      extra += std::string(keyword) + "=" + std::string(value) + ";";
  };
  switch (dbms) {
    case Dbms::kPostgres:
      // Results fetched whole; the statements declared for block fetch
      // switch the driver's server cursor on for themselves (rounds of
      // Fetch= rows), so that a large scan does not load its whole result.
      add("UseDeclareFetch", "0");
      add("Fetch", "100");
      // Simple queries: one round trip a statement, the driver sending its
      // release of the previous statement's savepoint and its new savepoint
      // in front of the statement ("RELEASE _EXEC_SVP_...;SAVEPOINT
      // _EXEC_SVP_...;EXECUTE ..."). The statements run many times are
      // planned once on the server by the layer itself (see server_plan.h),
      // whose EXECUTE texts the driver's own server-side prepare could not
      // take; it would also send its savepoint as a round trip of its own.
      // A failed statement is rolled back alone ("7.4-2"), never the whole
      // transaction ("7.4-1", after which a run would go on to commit only
      // what followed the error). That savepoint is a subtransaction a
      // statement on the server (a row locked in one and updated in a later
      // one keeps a MultiXact of both as its old version's xmax), about a
      // tenth of the repair run's time on the demo database, and the driver
      // has no setting to leave it off for one statement. The layer depends
      // on both, so they go last: the last of a keyword in a connection
      // string wins.
      extra += "UseServerSidePrepare=0;Protocol=7.4-2;";
      break;
    case Dbms::kSqlite:
      add("Timeout", "1");
      // Rows stepped from SQLite as they are fetched; without it the driver
      // reads the whole result into memory at execute.
      add("StepAPI", "1");
      break;
    case Dbms::kInformix:
    case Dbms::kOther:
      break;
  }
  return extra;
}

const std::vector<std::string>& sessionStatements(Dbms dbms) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> postgres = {"SET client_encoding TO 'LATIN1'"};
  // Write-ahead log: readers never wait for the writer, and a conflict
  // between writers is a plain wait on the other one.
  static const std::vector<std::string> sqlite = {"PRAGMA journal_mode=WAL"};
  switch (dbms) {
    case Dbms::kPostgres:
      return postgres;
    case Dbms::kSqlite:
      return sqlite;
    case Dbms::kInformix:
    case Dbms::kOther:
      break;
  }
  return none;
}

}  // namespace kex::data
