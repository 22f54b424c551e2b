// xexport: writes the whole work table in the form a format code names.
//
// Codes (any letter case; empty means "XL5"): TXT, TXB, DBF, XLS, XL5, WK1,
// WKS write files; PRN prints a listing after the print dialog; SCR shows a
// read-only browse titled "Reporte". Any other code (among them "DAT") is
// kex::Error(kSyntax) and writes nothing. Rows go out in the table's current
// order; the field list (comma-separated column names) chooses and orders
// the columns. A file name without an extension gets the format's one.
// The caller's current table is current again afterwards.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kex::worktable {

void exportWorkTable(std::string_view file, std::string_view code, std::string_view fields = {});
// How many work-table rows one file of a sheet format holds under its
// heading row (XLS and XL5 16,383, WK1 8,191, WKS 2,047); none for the
// other formats.
std::optional<std::size_t> sheetDataRows(std::string_view code);
// As exportWorkTable, for `count` rows of the current order from the
// `first` (0-based) on, for a list longer than one sheet holds. A code of a
// later layer's branch ("MSE") is kex::Error(kArgument).
void exportWorkTableRows(std::string_view file, std::string_view code, std::size_t first,
                         std::size_t count, std::string_view fields = {});

// The path a file argument names (suitePath: "\" between folders, drive
// letters through DRIVE_<X>), with the default extension when it has none,
// and with the letter case of the file or folders that exist under another
// case (platform::existingCase: "datos" finds DATOS.DBF, and an export to it
// replaces DATOS.DBF). An empty name or an unmapped drive is
// kex::Error(kIo), and so is a name that two files match but for case.
std::filesystem::path exportPath(std::string_view file, std::string_view default_extension);

// Extra branches that later layers add (the spreadsheet report adds "MSE").
// The handler receives the file argument, the upper-cased code and the field
// list.
using ExportBranch = void (*)(std::string_view file, std::string_view code,
                              std::string_view fields);
void registerExportBranch(std::string_view code, ExportBranch branch);

}  // namespace kex::worktable
