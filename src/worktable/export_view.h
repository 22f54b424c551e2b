// What an export writes: the work table's columns named by the field list
// (all columns without one), and its rows in the current order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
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
  // Keeps only `count` rows of the current order, from the `first` (0-based)
  // on: a part of a table too long for one sheet.
  void limitRows(std::size_t first, std::size_t count) {
    first_ = first;
    count_ = count;
  }
  std::size_t rowCount() const {
    const std::size_t rows = table_.rowCount();
    return first_ >= rows ? 0 : std::min(count_, rows - first_);
  }
  // Rows in the current order.
  template <class F>
  void forEachRow(F&& f) const {
    if (first_ == 0 && count_ >= table_.rowCount()) {
      table_.forEachRow(std::forward<F>(f));
      return;
    }
    const std::size_t end = first_ + rowCount();
    std::size_t position = 0;
    table_.forEachRow([&](std::size_t r) {
      if (position >= first_ && position < end) f(r);
      ++position;
    });
  }

  // A writer notes that texts of columns()[column] were cut to the format's
  // limit of `limit` characters; the export then says so on the status line.
  void noteCut(std::size_t column, std::size_t limit) const;
  // What was cut, for the status line; "" when nothing was.
  std::string cutMessage() const;

 private:
  const WorkTable& table_;
  std::vector<ExportColumn> columns_;
  std::size_t first_ = 0;
  std::size_t count_ = static_cast<std::size_t>(-1);
  mutable std::map<std::size_t, std::size_t> cuts_;  // column -> limit
};

// A cell's text for the text formats and listings: texts without trailing
// blanks, numbers with the column's decimals, dates as YYYYMMDD ("" when
// empty), logical values T / F.
std::string plainText(const Column& c, std::size_t row);

}  // namespace kex::worktable
