// xbrowse: a whole table in a browse window until the user closes it.
#pragma once

#include <string_view>

#include "runtime/ui.h"
#include "worktable/work_table.h"

namespace kex::sql {

// The browse of a table: its columns as headings, cells in the runtime's
// default text form (texts without trailing blanks), in "Courier New" 9
// points, titled with the table's name. The table must outlive the request.
ui::BrowseRequest tableBrowse(std::string_view title, worktable::WorkTable& table);

// With local tables (isdbf()), the table file of that name ("clientes" is
// clientes.dbf), opened shared; the rows the user changes are stored in it.
// In SQL mode "select * from" the name, into a result of its own; changes
// stay in that result and are dropped with it. A name that is no plain or
// qualified identifier is refused before anything is sent
// (kex::Error(kArgument)); a table that cannot be read shows nothing.
void xbrowse(std::string_view name);

}  // namespace kex::sql
