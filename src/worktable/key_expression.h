// Index keys and conditions over the work table's columns.
#pragma once

#include <string_view>

#include "worktable/work_table.h"

namespace kex::worktable {

// Compiles an index key expression over the table's columns. A malformed
// expression or an unknown column is kex::Error(kSyntax / kArgument).
KeyFunction compileKey(const WorkTable& table, std::string_view expression);

}  // namespace kex::worktable
