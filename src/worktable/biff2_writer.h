// Excel 2.x worksheet files ("XLS"): the bare BIFF2 record stream.
//
// One sheet: the first row holds the column names (bold), then one row per
// work-table row. Texts are LABEL cells without trailing blanks (Latin-1
// bytes under CODEPAGE 1252), numbers NUMBER cells with the column's number
// format, dates NUMBER cells with the format dd/mm/yyyy (an empty date is a
// formatted BLANK), logical values BOOLERR booleans.
#pragma once

#include <filesystem>
#include <string>

#include "worktable/export_view.h"

namespace kex::worktable {

// Sheet rows of an Excel 2.x to 5.0 worksheet, the heading row included.
// The records carry 16-bit row numbers, but the sheet has 16384 rows:
// readers refuse a file with cells beyond (xlrd) or drop them (Gnumeric).
inline constexpr std::size_t kBiffMaxSheetRows = 16384;
inline constexpr std::size_t kBiffMaxColumns = 256;

// The file's bytes; a table beyond the limits is kex::Error(kFormatLimit).
std::string biff2Bytes(const ExportView& view);
void writeBiff2(const ExportView& view, const std::filesystem::path& file);

}  // namespace kex::worktable
