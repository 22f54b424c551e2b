// The ODBC side of the data-access layer, for the layer's own sources: the
// process's environment, a connection's handle and reading a handle's
// diagnostics. No header above the layer includes the ODBC headers.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

#include "data/connection.h"

namespace kex::data {

// The process's ODBC environment, allocated at first use (ODBC 3).
SQLHENV odbcEnvironment();
// Frees the environment once no connection is left.
void releaseOdbcEnvironment();

// A statement or connection text as the ODBC calls take it (they only read
// it, though the type says otherwise).
inline SQLCHAR* sqlText(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// The first diagnostic record of a handle, passwords removed from its
// message; none when the driver has none.
std::optional<Diagnostic> firstDiagnostic(SQLSMALLINT handle_type, SQLHANDLE handle);
// Every diagnostic record of a handle, in the driver's order, passwords
// removed; empty when the driver has none.
std::vector<Diagnostic> allDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle);

struct Connection::Odbc {
  SQLHDBC dbc = SQL_NULL_HDBC;

  // The driver manager's handle of a connection.
  static SQLHDBC handle(const Connection& connection) { return connection.odbc_->dbc; }
  // Records the first diagnostic record of a handle as the connection's
  // first error; none gives an empty record (which the classifier reports
  // as "no information").
  static void recordError(Connection& connection, SQLSMALLINT handle_type, SQLHANDLE handle);
};

}  // namespace kex::data
