// A statement run as written, for direct SQL on a connection of its own:
// its text goes to the driver unchanged (no adaption to the system, no plan
// on the server, no transaction begun by the layer), and its result sets
// are described column by column and read row by row, value by value, as
// text.
//
//   DirectStatement s(connection);
//   if (s.allocate() == kRcOk && s.execDirect("select codigo from t") == kRcOk) {
//     int columns = 0;
//     ColumnDescription d;
//     s.columnCount(columns);
//     s.describeColumn(1, d);                 // "codigo", kInteger, ...
//     std::optional<std::string> codigo;      // none for a null
//     while (s.fetch() == kRcOk) s.getText(1, codigo);
//   }
//   // after a kRcError: s.diagnostics() tell the driver's reasons
//
// Every call returns a layer return code (kRcOk, kRcNoData, kRcError) and
// records nothing on the connection: a failure's reasons are the
// statement's own diagnostic records, read right after the call that failed.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/connection.h"
#include "data/types.h"

namespace kex::data {

// The SQL type of a result column, by the kinds the programs tell apart.
enum class ColumnType {
  kText,       // CHAR, VARCHAR and their wide forms
  kLongText,   // LONGVARCHAR and its wide form
  kSmallInt,   // TINYINT, SMALLINT
  kInteger,    // INTEGER
  kBigInt,     // BIGINT
  kDecimal,    // DECIMAL, NUMERIC
  kFloat,      // REAL, FLOAT, DOUBLE
  kDate,       // DATE
  kTimestamp,  // TIMESTAMP
  kBit,        // BIT (and the drivers' BOOLEAN)
  kOther,      // TIME, binary and anything else
};

enum class Nullable { kNo, kYes, kUnknown };

// A result column as the driver describes it (SQLDescribeCol).
struct ColumnDescription {
  std::string name;
  ColumnType type = ColumnType::kOther;
  std::size_t size = 0;  // characters of a text, digits of a number; 0 unknown
  int decimals = 0;
  Nullable nullable = Nullable::kUnknown;
};

class DirectStatement {
 public:
  explicit DirectStatement(Connection& connection);
  ~DirectStatement();
  DirectStatement(const DirectStatement&) = delete;
  DirectStatement& operator=(const DirectStatement&) = delete;

  // Allocates the statement on the connection.
  int allocate();

  // Runs the text as written: kRcOk, kRcNoData (the driver's "no data", as
  // for a write that touched no row) or kRcError.
  int execDirect(std::string_view sql);
  // Prepares the text for execute(), which runs it as often as called. The
  // driver describes its result right away, so that a text the system
  // cannot prepare fails here rather than at its first execute: psqlODBC
  // parses and describes it on the server (without running it), and
  // SQLite's driver, which compiles only texts that begin with SELECT when
  // they are prepared, gets it compiled under EXPLAIN first (which runs
  // nothing either).
  int prepare(std::string_view sql);
  int execute();

  // The current result set's column count (0 when there is none) and a
  // column's description (columns count from 1).
  int columnCount(int& count);
  int describeColumn(int column, ColumnDescription& description);
  // Makes the next row current: kRcOk, or kRcNoData past the last row.
  int fetch();
  // The current row's value of a column as text, read in pieces however
  // long it is; none for a null.
  int getText(int column, std::optional<std::string>& text);
  // Moves on to the next result set: kRcOk, or kRcNoData when none is left.
  int moreResults();
  // Closes the open result, if any; a prepared text stays prepared.
  void closeResult();

  // The driver's diagnostic records of the last call, every one, passwords
  // removed; empty when the driver has none.
  std::vector<Diagnostic> diagnostics() const;

 private:
  // SQLite: the text compiled (not run) under EXPLAIN on this statement.
  int compileOnSqlite(std::string_view sql);

  struct Handle;
  Connection& connection_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace kex::data
