// The demo database of the repair program: the purchase documents CDOCUM,
// their lines CDOCUL and the products PRODUC, created and filled with a
// deterministic, realistic mix.
//
// The mix covers every case the repair distinguishes: document types that
// qualify (FC..., NC..., ND..., REMI...) and types that do not (REM, ORDC...,
// lower-case fc..., PRE); statuses -1, 0 and above; log dates that are null,
// blank (where the DBMS stores a blank in a date column: SQLite), 0001-01-01,
// of a year below 100, and real dates; product codes with and without a
// product row; descriptions longer than 30 characters and with accents;
// documents before, on and after 1 July 2025; references to purchase orders
// that exist and that do not.
//
// Texts are generated as SQL with literal values (all values come from this
// generator, none from outside), so the same statements serve SQLite and
// PostgreSQL through ODBC, and can be printed for a command-line client.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kex::demo {

enum class Dialect { kSqlite, kPostgres };

struct DemoOptions {
  int documents = 400;            // CDOCUM rows; about five lines each
  std::uint64_t seed = 20250701;  // same seed, same database
  int rows_per_insert = 200;      // rows of one multi-row INSERT
};

struct DemoSummary {
  long products = 0;
  long documents = 0;
  long lines = 0;
};

// CREATE TABLE and CREATE INDEX statements, in order.
std::vector<std::string> schemaStatements(Dialect dialect);
// DROP TABLE statements for the three tables (if they exist), lines first.
std::vector<std::string> dropStatements();

// Generates the INSERT statements, calling emit for each one in order
// (PRODUC, then CDOCUM, then CDOCUL).
DemoSummary generateRows(const DemoOptions& options, Dialect dialect,
                         const std::function<void(const std::string&)>& emit);

// What createDemoDatabase throws, without replace, for a database that
// already holds CDOCUM.
class DemoTablesExist : public std::runtime_error {
 public:
  DemoTablesExist() : std::runtime_error("the database already holds CDOCUM (use --replace)") {}
};

// Creates the tables on the connection and fills them in one transaction.
// With replace, existing demo tables are dropped first; without it, a
// database that already holds CDOCUM is refused (DemoTablesExist).
DemoSummary createDemoDatabase(const std::string& connection, const DemoOptions& options,
                               bool replace);

}  // namespace kex::demo
