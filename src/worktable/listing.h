// The work table as lines of text and as a read-only browse: the "PRN"
// listing and the "SCR" window of xexport.
//
// Cells show as the screen shows them: texts as stored, numbers
// right-aligned with the column's decimals, dates in the process date form,
// logical values T or F. A listing starts with a heading line of the column
// names; every column is as wide as its widest cell or name, one blank
// between columns; trailing blanks are dropped.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui.h"
#include "worktable/export_view.h"

namespace kex::worktable {

// The shown text of one cell (blank-padded to the column's shown width).
std::string shownText(const Column& c, std::size_t row);

std::vector<std::string> listingLines(const ExportView& view);

// A browse request titled "Reporte" in "Courier New" 9 points.
ui::BrowseRequest browseRequest(const ExportView& view);

}  // namespace kex::worktable
