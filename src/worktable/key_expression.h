// Index keys over the work table's columns, in the expression language of
// the local table engine (table/expression.h): a column, several text
// columns joined with "+", functions such as UPPER() or DTOS().
#pragma once

#include <string_view>

#include "worktable/work_table.h"

namespace kex::worktable {

// A malformed expression or an unknown column is kex::Error(kSyntax).
IndexKey compileKey(const WorkTable& table, std::string_view expression);

}  // namespace kex::worktable
