// Excel 5.0 workbook files ("XL5"): BIFF5 records in the stream "Book" of
// an OLE2 compound document.
//
// One worksheet, named after the file. The first row holds the column names
// (bold), then one row per work-table row: LABEL texts without trailing
// blanks (Latin-1 bytes under CODEPAGE 1252), NUMBER numbers with the
// column's number format, dates NUMBER cells with the format dd/mm/yyyy (an
// empty date is a formatted BLANK), logical values BOOLERR booleans.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "worktable/export_view.h"

namespace kex::worktable {

// The BIFF5 workbook stream; a table beyond the sheet's limits is
// kex::Error(kFormatLimit).
std::string biff5Stream(const ExportView& view, std::string_view sheet_name);
void writeBiff5(const ExportView& view, const std::filesystem::path& file);

}  // namespace kex::worktable
