// "DBF" export: the work table's columns as the fields of a dBASE III table
// (through the table engine's bulk writer: version 0x03, code page mark
// 0x03 for the Latin-1 texts), one record per row in the current order.
//
// Column names become valid DBF field names (table::dbfFieldName: at most
// 10 letters, digits or '_', upper case as DBF custom has it, distinct).
// Memo columns become C fields of 254 characters; a longer memo text is cut,
// and the cut is noted in the view for the status line.
#pragma once

#include <filesystem>
#include <vector>

#include "table/field.h"
#include "worktable/export_view.h"

namespace kex::worktable {

inline constexpr int kMemoExportWidth = 254;

// The DBF fields of the view's columns.
std::vector<table::Field> dbfFields(const ExportView& view);

void writeDbfExport(const ExportView& view, const std::filesystem::path& file);

}  // namespace kex::worktable
