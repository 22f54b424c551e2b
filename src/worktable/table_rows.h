// The work table seen by the local table engine: its columns as a schema
// of fields, a row as a RowAccessor (for expressions and index keys), and
// its rows in the current order as a RowSource (for the bulk DBF writer).
#pragma once

#include <vector>

#include "table/field.h"
#include "table/row.h"
#include "worktable/work_table.h"

namespace kex::worktable {

// One field per column, in column order, with the column's name as it is.
std::vector<table::Field> schemaOf(const WorkTable& table);

class WorkTableRow final : public table::RowAccessor {
 public:
  explicit WorkTableRow(const WorkTable& table, std::size_t row = 0) : table_(&table), row_(row) {}
  void moveTo(std::size_t row) { row_ = row; }

  std::string_view text(std::size_t c) const override { return table_->column(c).text(row_); }
  double number(std::size_t c) const override { return table_->column(c).number(row_); }
  Date date(std::size_t c) const override { return table_->column(c).date(row_); }
  bool logical(std::size_t c) const override { return table_->column(c).logical(row_); }
  DateTime dateTime(std::size_t c) const override { return table_->column(c).dateTime(row_); }

 private:
  const WorkTable* table_;
  std::size_t row_;
};

// The rows in the table's current order.
class OrderedRows final : public table::RowSource {
 public:
  explicit OrderedRows(const WorkTable& table) : table_(table), row_(table) {}
  std::size_t rowCount() const override { return table_.rowCount(); }
  const table::RowAccessor& row(std::size_t index) override {
    row_.moveTo(table_.orderedRow(index));
    return row_;
  }

 private:
  const WorkTable& table_;
  WorkTableRow row_;
};

// A work table with the fields of a table file (read-only flag off).
std::unique_ptr<WorkTable> tableWithFields(const std::vector<table::Field>& fields);

}  // namespace kex::worktable
