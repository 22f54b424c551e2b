// A statement planned once on a PostgreSQL server (PREPARE name AS ...)
// and run by name (EXECUTE name(?, ...)).
//
// psqlODBC's own server-side prepare (UseServerSidePrepare=1) sends each
// execution through the extended query protocol, where the savepoint that
// keeps a failed statement from ending the transaction (Protocol=7.4-2) is
// a round trip of its own. Run as a simple query, the driver sends that
// savepoint, the statement and the release in one round trip; the
// statement's plan is made once by PREPARE, and each EXECUTE only carries
// the parameter values, which the driver writes in as quoted literals.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kex::data {

struct ServerPlan {
  std::string prepare;  // PREPARE <name> AS <statement with $1::cast ...>
  std::string execute;  // EXECUTE <name>(?, ...), the text the driver runs
};

// The plan of a single SELECT, INSERT, UPDATE, DELETE, VALUES or WITH
// statement with at least one parameter marker; `casts` gives each
// marker's cast by position ("::date", "::int4", ... or "" for none), as
// psqlODBC writes it for the marker's SQL type. Markers inside quoted
// texts, quoted names and comments are text, not markers. None for any
// other statement (no marker, several statements, a command PREPARE does
// not take, an unterminated quote), which then runs as written.
std::optional<ServerPlan> serverPlan(std::string_view sql, const std::string& name,
                                     const std::vector<std::string>& casts);

}  // namespace kex::data
