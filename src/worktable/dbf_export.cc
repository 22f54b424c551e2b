/*
 * Hands the work table to the DBF bulk writer, with the field list and the list of column indexes
 * built in the same view order, because the two are matched by position. Memo texts that will be
 * cut are noted beforehand.
 */
#include "worktable/dbf_export.h"

#include "base/latin1.h"
#include "table/dbf_writer.h"
#include "worktable/table_rows.h"

namespace kex::worktable {

std::vector<table::Field> dbfFields(const ExportView& view) {
  std::vector<table::Field> fields;
  for (const auto& ec : view.columns()) {
    const Column& c = *ec.column;
    // Gets the fields collected so far, so that the new name can differ from them.
    std::string name = table::dbfFieldName(c.name(), fields);
    if (c.kind() == CellKind::kMemo) {
      fields.push_back(table::Field{name, 'C', kMemoExportWidth, 0});
    } else {
      fields.push_back(table::Field{name, c.type(), c.width(), c.decimals()});
    }
  }
  return fields;
}

void writeDbfExport(const ExportView& view, const std::filesystem::path& file) {
  std::vector<std::size_t> columns;
  for (std::size_t i = 0; i < view.columns().size(); ++i) {
    const ExportColumn& ec = view.columns()[i];
    columns.push_back(ec.index);
    if (ec.column->kind() != CellKind::kMemo) continue;
    view.forEachRow([&](std::size_t r) {
      // Trailing blanks do not count: 254 letters followed by blanks are no cut.
      if (trimRight(ec.column->text(r)).size() > static_cast<std::size_t>(kMemoExportWidth)) {
        view.noteCut(i, static_cast<std::size_t>(kMemoExportWidth));
      }
    });
  }
  OrderedRows rows(view.table());
  table::writeDbf(file, dbfFields(view), rows, columns);
}

}  // namespace kex::worktable
