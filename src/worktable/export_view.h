// What an export writes: the work table's columns named by the field list
// (all columns without one), and its rows in the current order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "worktable/descriptions.h"
#include "worktable/work_table.h"

namespace kex::worktable {

struct ExportColumn {
  std::size_t index = 0;  // in the work table
  const Column* column = nullptr;
  std::string format;  // display number format ("" when none)
};

class ExportView {
 public:
  // The field list names columns separated by commas (blanks around a name
  // are ignored); an unknown name is kex::Error(kArgument). Descriptions may
  // be null (a table loaded from a file has none): N columns then get the
  // format of their decimals.
  ExportView(const WorkTable& table, const Descriptions* descriptions, std::string_view field_list);

  const WorkTable& table() const { return table_; }
  const std::vector<ExportColumn>& columns() const { return columns_; }
  std::size_t rowCount() const { return table_.rowCount(); }
  // Rows in the current order.
  template <class F>
  void forEachRow(F&& f) const {
    table_.forEachRow(std::forward<F>(f));
  }

 private:
  const WorkTable& table_;
  std::vector<ExportColumn> columns_;
};

// A cell's text for the text formats and listings: texts without trailing
// blanks, numbers with the column's decimals, dates as YYYYMMDD ("" when
// empty), logical values T / F.
std::string plainText(const Column& c, std::size_t row);

}  // namespace kex::worktable
