// Every text that the work table and the exports raise or show, in one
// place: the suite's users read Spanish. Texts are Latin-1; names of files
// are given as paths and turned into Latin-1 here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kex::worktable::msg {

// Declarations and cells.
std::string invalidFieldType(std::string_view type);
std::string dataTypeMismatch();
std::string dataTypeMismatch(std::string_view column);
std::string dataTypeMismatch(std::string_view column, long row);
std::string columnWithoutName();
std::string numericOverflow(std::string_view column);
std::string numberDoesNotFit(double n, std::string_view column, int width, int decimals);
std::string invalidTotalsPosition(std::string_view text);
std::string xbeginNotCalled();
std::string columnNotFound(std::string_view name);
std::string duplicateColumn(std::string_view name);

// The table.
std::string workTableNotOpen();
std::string workTableReadOnly();
std::string noCurrentRow();
std::string noIndex();
std::string appendFromNeedsAnArray();

// Table files.
std::string memoTable(const std::filesystem::path& file, std::string_view field);
std::string loadFailed(const std::filesystem::path& file, std::string_view reason);

// The import of delimited text.
std::string importNotText(const std::filesystem::path& file, std::string_view what);
std::string importNoColumns(const std::filesystem::path& file);

// Exports.
std::string fileDoesNotExist(std::string_view file);
std::string invalidFieldList();
std::string unknownFormat(std::string_view code);
std::string formatExportsTheWholeTable(std::string_view code);
std::string exportOntoTheWorkTable(const std::filesystem::path& file);
std::string printerNotReady();
std::string tooManyRows(std::size_t rows, std::string_view format, std::size_t max_rows,
                        std::size_t max_sheet_rows);
std::string tooManyColumns(std::size_t columns, std::string_view format, std::size_t max_columns);
// One column's cut, then the next ones appended with textsCutToo.
std::string textsCut(std::string_view column, std::size_t limit);
std::string textsCutToo(std::string_view column, std::size_t limit);
}  // namespace kex::worktable::msg
