// xbrowse: a whole table in a browse window until the user closes it.
#pragma once

#include <filesystem>
#include <string_view>

#include "runtime/ui.h"
#include "worktable/work_table.h"

namespace kex::sql {

// The browse of a table: its columns as headings, cells in the runtime's
// default text form (texts without trailing blanks), in "Courier New" 9
// points, titled with the table's name. The table must outlive the request.
ui::BrowseRequest tableBrowse(std::string_view title, const worktable::WorkTable& table);
// The same, with cells the user may change: a text typed into a cell is
// read as the column's kind (a number, a date in the process form, T/F or
// S/N); one that does not fit is refused and the cell keeps its value.
ui::BrowseRequest editableBrowse(std::string_view title, worktable::WorkTable& table);

// The table file of a local table's name: "clientes" is clientes.dbf (a
// name with an extension is taken as it is). kex::Error(kFileCannotOpen)
// for a name that gives no path.
std::filesystem::path localTableFile(std::string_view name);

// With local tables (isdbf()), the table file of that name ("clientes" is
// clientes.dbf), opened shared; the rows the user changes are stored in it.
// In SQL mode "select * from" the name, into a result of its own; changes
// stay in that result and are dropped with it. A name that is no plain or
// qualified identifier is refused before anything is sent
// (kex::Error(kArgument)); a table that cannot be read shows nothing.
void xbrowse(std::string_view name);

}  // namespace kex::sql
