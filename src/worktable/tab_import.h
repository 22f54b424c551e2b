// fromexcel: a tab-delimited text file (tab_text.h) read into a new work
// table, as a spreadsheet application would open it; a workbook (.xlsx,
// .ods: a ZIP package; .xls: an OLE2 compound file) is first converted to
// such text by the spreadsheet application itself (sheet_conversion.h),
// its first sheet, and then read by the same rules.
//
// Line 1 names the columns (the identifier of each non-empty cell among the
// first 256, cut to 10 characters); the value in line 2 gives each column's
// type: a number N 14,4, a date or a date with time D, anything else C as
// wide as the longest text of the column (at least 30, at most 254). Rows
// follow from line 2 on until the first line whose cells are all empty,
// blank or zero, which stays as the last, blank row (no such row when the
// import stops at line 65536). A cell is converted to its column's type as
// xcast does, except that a character column keeps the cell's text as
// written.
#pragma once

#include <filesystem>

#include "base/status.h"

namespace kex::worktable {

// The file is read line by line, up to the first line without content: a
// large file costs the memory of the rows imported, not of the file.
//
// A failure, with nothing changed, when the file cannot be read, is not
// delimited text (UTF-16 text, a NUL byte in a line read), is a workbook
// the spreadsheet application did not convert (the reason names the
// program or its outcome) or names no column in line 1. Two headings that give the same
// name are kex::Error(kArgument), raised before the work table is touched.
// On success the work table holds the rows and stands on its first one,
// its layout texts reset.
[[nodiscard]] Status importTabDelimited(const std::filesystem::path& file);

}  // namespace kex::worktable
