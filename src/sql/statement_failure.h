// A direct statement's failure as the driver tells it: every diagnostic
// record of the call that failed, each as "[SQLSTATE] message".
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "data/direct_statement.h"

namespace kex::sql {

// The statement's diagnostic records of its last call, "[STATE] message"
// joined by "; ", line breaks as blanks, passwords removed; says so when
// the driver gave none.
std::string diagnosticsText(const data::DirectStatement& statement);

// A database failure: "what: " and the statement's diagnostics.
Status statementFailure(const data::DirectStatement& statement, std::string_view what);

}  // namespace kex::sql
