// The two baselines of the repair benchmark, written straight against ODBC.
//
// rawRepairLoop issues the repair run's statements in the run's order (the
// document scan in the run's blocks of kScanBlock documents, with its
// statement text, each block fetched 10 rows at a time; per document the
// line list; per line the read for update, the product lookup and the
// update; the read closed after each line; one commit), with prepared
// statements and bound buffers: the fastest this access pattern can go, so
// that the run's ratio to it is the run's own work. setBasedRepair does the
// same repair in one UPDATE: the database's own limit.
#pragma once

#include <string>

namespace kex::bench {

// How the plain loop talks to the database.
struct LoopSettings {
  // Connection attributes appended after the layer's own (the last of a
  // keyword wins).
  std::string attributes;
  // The document scan through the driver's server cursor, the other
  // statements fetched whole, as the layer switches it on PostgreSQL.
  bool scan_cursor = false;
  // PostgreSQL: the statements with parameters planned once on the server
  // and run by name, as the layer runs them.
  bool server_plans = false;
};

// The number of repaired lines.
long rawRepairLoop(const std::string& connection_string, const LoopSettings& settings = {});
// The number of lines written (the repaired ones and those given the empty
// date); lines that keep their date are left alone, with the same result.
long setBasedRepair(const std::string& connection_string);

}  // namespace kex::bench
