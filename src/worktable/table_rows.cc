/*
 * Carries column layouts between the work table and the table engine. Both functions copy name,
 * type, width and decimals one for one and in order, so a field index and a column index stay
 * interchangeable.
 */
#include "worktable/table_rows.h"

#include <memory>

namespace kex::worktable {

std::vector<table::Field> schemaOf(const WorkTable& table) {
  std::vector<table::Field> fields;
  fields.reserve(table.columnCount());
  for (const auto& c : table.columns()) {
    fields.push_back(table::Field{c.name(), c.type(), c.width(), c.decimals()});
  }
  return fields;
}

std::unique_ptr<WorkTable> tableWithFields(const std::vector<table::Field>& fields) {
  std::vector<ColumnSpec> definitions;
  definitions.reserve(fields.size());
  for (const auto& f : fields)
    definitions.push_back(ColumnSpec{f.name, f.type, f.width, f.decimals});
  return std::make_unique<WorkTable>(definitions);
}

}  // namespace kex::worktable
