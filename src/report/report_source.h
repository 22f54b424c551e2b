// The table of the report sheet as it shows the work table: its heading
// columns (each column's name in upper case, or in value-pair mode every
// column but the last two followed by "Valor") and, per row, the cells as
// they are written. The report sheet and the pivot cache both read it, so
// the pivot tables summarise exactly what the sheet's "rango_tabla" holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "worktable/descriptions.h"
#include "worktable/work_table.h"

namespace kex::report {

struct SourceCell {
  enum class Kind : unsigned char { kEmpty, kText, kNumber, kDate, kDateTime, kLogical };
  Kind kind = Kind::kEmpty;
  std::string_view text;  // into the work table's storage
  double number = 0;      // a number, or the spreadsheet serial of a date
  bool logical = false;
  bool numeric = false;  // comes from a numeric column (right-aligned)
};

struct SourceColumn {
  std::string heading;    // Latin-1
  int table_column = -1;  // in the work table; -1 for "Valor"
  bool numeric = false;
  std::string number_format;  // the column's display format ("" none)
  char aggregate = 0;         // 'S', 'P' or 0
  bool freeze = false;
};

class ReportSource {
 public:
  // The descriptions may be null (a table that a query filled).
  ReportSource(const worktable::WorkTable& table, const worktable::Descriptions* descriptions);

  const std::vector<SourceColumn>& columns() const { return columns_; }
  bool valuePair() const { return value_pair_; }
  std::size_t rowCount() const { return table_.rowCount(); }
  const worktable::WorkTable& table() const { return table_; }

  // The shown cells of a table row, one per heading column.
  void cells(std::size_t row, std::vector<SourceCell>& out) const;
  // Visits the rows in the table's current order.
  template <class F>
  void forEachRow(F&& f) const {
    table_.forEachRow(std::forward<F>(f));
  }

 private:
  SourceCell cell(std::size_t row, int table_column, bool trim_both) const;

  const worktable::WorkTable& table_;
  std::vector<SourceColumn> columns_;
  bool value_pair_ = false;
};

// Spreadsheet serials (1900 date system): days since 1899-12-30.
double spreadsheetSerial(Date d);
double spreadsheetSerial(DateTime t);

}  // namespace kex::report
