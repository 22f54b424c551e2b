// The two baselines of the repair benchmark, written straight against ODBC.
//
// rawRepairLoop issues the repair run's statements in the run's order (the
// document scan in blocks of 10; per document the line list; per line the
// read for update, the product lookup and the update; the read closed after
// each line; one commit), with prepared statements and bound buffers: the
// fastest this access pattern can go. setBasedRepair does the same repair in
// one UPDATE: the database's own limit.
#pragma once

#include <string>

namespace kex::bench {

// The number of repaired lines.
long rawRepairLoop(const std::string& connection_string);
// The number of lines written (the repaired ones and those given the empty
// date); lines that keep their date are left alone, with the same result.
long setBasedRepair(const std::string& connection_string);

}  // namespace kex::bench
