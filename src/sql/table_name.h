// Table names that a caller hands to the direct SQL routines, checked and
// quoted so that the name can never change the statement it goes into.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kex::sql {

// How the system keeps identifiers written without quotes (ODBC's
// SQL_IDENTIFIER_CASE): a quoted name must be spelled as it is stored.
enum class IdentifierCase { kUpper, kLower, kAsWritten };

// The name as the statement gets it, or none when it is no plain or
// qualified identifier: one to three parts separated by ".", each a letter
// or "_" followed by letters, digits and "_" (at most 128). Each part is
// folded as the system folds unquoted names and enclosed in the system's
// quote character, so that "clientes" and "ventas.clientes" mean what they
// mean unquoted, and "x; drop table y", "a b" or "o'brien" are refused.
std::optional<std::string> quoteTableName(std::string_view name, IdentifierCase folding,
                                          std::string_view quote = "\"");

}  // namespace kex::sql
