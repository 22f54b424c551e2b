// "DBF" export: the work table's columns as the fields of a dBASE III table
// (through the table engine's bulk writer: version 0x03, code page mark
// 0x03 for the Latin-1 texts), one record per row in the current order.
//
// DBF field names hold at most 10 characters: longer column names are cut,
// upper-cased as DBF custom has it, and a name that the cut makes equal to
// an earlier one ends in a number instead. Memo columns become C fields of
// 254 characters.
#pragma once

#include <filesystem>
#include <vector>

#include "table/field.h"
#include "worktable/export_view.h"

namespace kex::worktable {

// The DBF fields of the view's columns.
std::vector<table::Field> dbfFields(const ExportView& view);

void writeDbfExport(const ExportView& view, const std::filesystem::path& file);

}  // namespace kex::worktable
