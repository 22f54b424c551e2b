// The floor of the repair run on PostgreSQL, for the benchmark only: the
// run's statements prepared once on the server and sent through libpq, one
// round trip each (the document scan through a cursor in rounds of 10), no
// driver in between and nothing the data-access layer adds (no savepoint).
#pragma once

#include <string>

namespace kex::bench {

// Runs the repair on the database of an ODBC connection string of the test
// cluster (Server, Port, Database, Uid, Pwd); returns the repaired lines.
long libpqRepairFloor(const std::string& odbc_connection_string);

}  // namespace kex::bench
