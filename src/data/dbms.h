// The database systems the data-access layer knows, and what differs
// between them: the SQL forms a system cannot take, the connection
// attributes and statements it needs, and how its errors map to the result
// statuses of the classifier.
//
// Statement texts go to Informix exactly as written. For the others only
// what they cannot take is rewritten:
//   "SET LOCK MODE TO NOT WAIT"  PostgreSQL: "SET lock_timeout = '1ms'"
//                                SQLite: nothing (the driver's busy timeout
//                                of 1 ms, set at connect, does the same)
//   "... FOR UPDATE OF col"      PostgreSQL: "... FOR UPDATE"
//                                SQLite: dropped (it locks the database file)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kex::data {

enum class Dbms { kInformix, kPostgres, kSqlite, kOther };

// The system named by SQL_DBMS_NAME; none when the name is empty.
std::optional<Dbms> dbmsFromName(std::string_view dbms_name);
std::string_view dbmsLabel(Dbms dbms);

// Result statuses of the classifier.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusDuplicate = 1;
inline constexpr int kStatusEndOfData = 101;
inline constexpr int kStatusLocked = 103;
inline constexpr int kStatusNotFound = 105;
inline constexpr int kStatusMissingKey = 500;
inline constexpr int kStatusFatal = 999;

// The status of a database error: native code, SQL state and message text
// as the driver gave them. The layer itself reports end of data as native
// code 100 with state "02000" on every system.
int statusOfError(Dbms dbms, long native_code, std::string_view sql_state,
                  std::string_view message);

// The statement text as the system takes it.
std::string adaptSql(Dbms dbms, std::string_view sql);

// Connection-string attributes the layer needs on that system, appended
// when the data source does not give them. psqlODBC: results fetched whole
// except through the server cursor of a block-fetch statement, and a
// failed statement rolled back alone by the savepoint the driver sends in
// the statement's own round trip; SQLite: a busy timeout of 1 ms, so that
// a lock conflict fails at once.
std::string connectAttributes(Dbms dbms, std::string_view connection_string);

// Statements run once right after connecting, outside any transaction
// (client character set, journal mode).
const std::vector<std::string>& sessionStatements(Dbms dbms);

}  // namespace kex::data
