// A result set of a direct statement read into a work table: one column per
// result column, of the type that fits its SQL type, one row per result row.
//
//   SQL type                         work-table column
//   CHAR, VARCHAR (and wide) <= 254  C of the column's size
//   longer or unbounded texts        M (memo)
//   SMALLINT, INTEGER, BIGINT        N 6, 11, 20 without decimals
//   DECIMAL, NUMERIC (p, s)          N p + 2 with s decimals (p + 3 when s = p,
//                                    for the zero before the point; at most 20)
//   REAL, FLOAT, DOUBLE              B with 4 decimals
//   DATE / TIMESTAMP                 D / T
//   BIT, BOOLEAN                     L
//   TIME and anything else           C of the shown size (M when longer)
//
// Column names are the result's, made fit for a table: characters other than
// letters, digits and "_" become "_", a column without a name is "exp_<n>",
// and a name met before (without regard to case) gets "_<n>" added. A null
// reads as the column's empty value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "data/direct_statement.h"
#include "worktable/work_table.h"

namespace kex::sql {

// The columns of the statement's current result set; empty when it has none.
// A column the driver cannot describe fails with the driver's diagnostics.
[[nodiscard]] Result<std::vector<worktable::ColumnSpec>> resultColumns(
    data::DirectStatement& statement);

// Reads every row of the current result set into a new table of those
// columns; a fetch or a value the driver cannot give fails with its
// diagnostics.
[[nodiscard]] Result<std::unique_ptr<worktable::WorkTable>> readResult(
    data::DirectStatement& statement);

}  // namespace kex::sql
