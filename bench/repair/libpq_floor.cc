/*
 * Runs the repair row by row through libpq alone, on one connection and in one transaction. Floor
 * opens the connection, begins the transaction and turns a failed statement into an exception.
 * libpqRepairFloor prepares its statements there, opens a cursor over the documents and, for each
 * line of a document that counts, reads the line, looks up its product and writes its log date
 * back. The cursor must be declared before the first fetch, and nothing is kept until the final
 * COMMIT.
 */
#include "libpq_floor.h"

#include <libpq-fe.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "data/connection_string.h"

namespace kex::bench {
namespace {

// A libpq connection string value: in single quotes, ' and \ escaped.
std::string quoted(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    // The value a'b becomes 'a\'b', and an empty one becomes '', which libpq reads as an empty
    // value.
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::string libpqConninfo(const std::string& odbc) {
  auto value = [&](const char* key, const char* fallback) {
    return data::connectionStringValue(odbc, key).value_or(fallback);
  };
  return "host=" + quoted(value("Server", "127.0.0.1")) + " port=" + quoted(value("Port", "5432")) +
         " dbname=" + quoted(value("Database", "postgres")) + " user=" + quoted(value("Uid", "")) +
         " password=" + quoted(value("Pwd", ""));
}

class Floor {
 public:
  explicit Floor(const std::string& odbc) : db_(PQconnectdb(libpqConninfo(odbc).c_str())) {
    if (PQstatus(db_) != CONNECTION_OK) fail("connect", nullptr);
    command("SET client_encoding TO 'LATIN1'");
    // PostgreSQL takes a lock_timeout of 0 as no limit, so the wait is set to 1 ms instead: a row
    // held by another session makes the statement fail, and the run ends with an exception.
    command("SET lock_timeout = '1ms'");
    command("BEGIN ISOLATION LEVEL READ UNCOMMITTED");
  }
  ~Floor() { PQfinish(db_); }

  void command(const char* sql) { check(PQexec(db_, sql), "command"); }
  void prepare(const char* name, const char* sql, int params) {
    check(PQprepare(db_, name, sql, params, nullptr), name);
  }
  // One round trip: the prepared statement with text parameters; the
  // result, which the caller clears.
  PGresult* run(const char* name, int count, const char* const* values) {
    PGresult* r = PQexecPrepared(db_, name, count, values, nullptr, nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) fail(name, r);
    return r;
  }

 private:
  void check(PGresult* r, const char* what) {
    // A null result, which libpq gives when it could not run the command at all, reads as a fatal
    // error and so reaches fail too.
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) fail(what, r);
    PQclear(r);
  }
  [[noreturn]] void fail(const char* what, PGresult* r) {
    std::string message = std::string(what) + ": " + PQerrorMessage(db_);
    if (r) PQclear(r);
    throw std::runtime_error(message);
  }
  PGconn* db_;
};

bool emptyDate(const char* text) {
  // libpq gives a null column as an empty string, which ends here. "0001-01-01" is empty as well,
  // its year being 1, while "2025-07-03" is not.
  if (std::strlen(text) < 4) return true;
  int year = 0;
  for (int i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return true;
    year = year * 10 + (text[i] - '0');
  }
  return year < 100;
}

bool qualifies(const char* type) {
  return std::strncmp(type, "FC", 2) == 0 || std::strncmp(type, "NC", 2) == 0 ||
         std::strncmp(type, "ND", 2) == 0 || std::strncmp(type, "REMI", 4) == 0;
}

}  // namespace

long libpqRepairFloor(const std::string& odbc_connection_string) {
  Floor db(odbc_connection_string);
  db.prepare("docs",
             "DECLARE docs NO SCROLL CURSOR FOR SELECT CDocuTip, CDocuFchEm, CDocuNro, Nro_acreed, "
             "CDocuStatu FROM CDOCUM WHERE CDocuFchEm >= $1::date ORDER BY CDocuFchEm ",
             1);
  // As many rows a round trip as the run's driver takes through its server
  // cursor (the layer's Fetch=100).
  db.prepare("next", "FETCH 100 FROM docs", 0);
  db.prepare("list",
             "SELECT CDocuNroLi, CDocuTip, CDocuNro, Nro_acreed FROM CDOCUL WHERE (CDocuTip = $1 "
             "AND CDocuNro = $2::integer AND Nro_acreed = $3::integer) AND (CDocuTip = $1 and "
             "CDocuNro = $2::integer and Nro_acreed = $3::integer) ORDER BY CDocuTip, CDocuNro, "
             "Nro_acreed ",
             3);
  db.prepare("line",
             "SELECT CDocuTip, CDocuNro, Nro_acreed, CLogFecha, CDocuNroLi, Cod_prod, CDocuCanti "
             "FROM CDOCUL WHERE CDocuTip = $1 AND CDocuNro = $2::integer AND Nro_acreed = "
             "$3::integer AND CDocuNroLi = $4::integer  FOR UPDATE",
             4);
  db.prepare("prod", "SELECT Des_prod FROM PRODUC WHERE Cod_prod = $1::numeric ", 1);
  db.prepare("upd",
             "UPDATE CDOCUL SET CLogFecha=$1::date  WHERE CDocuTip = $2 AND CDocuNro = $3::integer "
             "AND Nro_acreed = $4::integer AND CDocuNroLi = $5::integer",
             5);

  long repaired = 0;
  const char* start[] = {"2025-07-01"};
  // Running "docs" only opens the cursor at the start date; the rows come from "next".
  PQclear(db.run("docs", 1, start));
  for (;;) {
    PGresult* docs = db.run("next", 0, nullptr);
    const int n = PQntuples(docs);
    for (int d = 0; d < n; ++d) {
      // A null status arrives as an empty string, which atoi reads as 0, so that document is still
      // repaired.
      if (std::atoi(PQgetvalue(docs, d, 4)) < 0) continue;
      std::string type = PQgetvalue(docs, d, 0);
      while (!type.empty() && type.back() == ' ') type.pop_back();
      const char* emitted = PQgetvalue(docs, d, 1);
      // These pointers lead into `type` and `docs`, so neither may be changed or cleared before
      // the document's last line is done.
      const char* key[] = {type.c_str(), PQgetvalue(docs, d, 2), PQgetvalue(docs, d, 3)};
      PGresult* list = db.run("list", 3, key);
      for (int l = 0; l < PQntuples(list); ++l) {
        const char* line_key[] = {key[0], key[1], key[2], PQgetvalue(list, l, 0)};
        PGresult* line = db.run("line", 4, line_key);
        if (PQntuples(line) > 0) {
          const char* product[] = {PQgetvalue(line, 0, 5)};
          PQclear(db.run("prod", 1, product));
          const char* logged = PQgetvalue(line, 0, 3);
          std::string date = logged;
          // Only a qualifying type counts as repaired. Another type gets 0001-01-01, which a later
          // run finds empty again, and a date already filled is written back unchanged.
          if (PQgetisnull(line, 0, 3) || emptyDate(logged)) {
            if (qualifies(type.c_str())) {
              ++repaired;
              date = emitted;
            } else {
              date = "0001-01-01";
            }
          }
          const char* values[] = {date.c_str(), key[0], key[1], key[2], line_key[3]};
          PQclear(db.run("upd", 5, values));
        }
        PQclear(line);
      }
      PQclear(list);
    }
    PQclear(docs);
    // Only an empty fetch ends the scan: 250 documents take fetches of 100, 100, 50 and 0 rows.
    if (n == 0) break;
  }
  db.command("CLOSE docs");
  db.command("COMMIT");
  return repaired;
}

}  // namespace kex::bench
