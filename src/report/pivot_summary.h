// The summaries of a pivot table's data fields: the application's summary
// functions over the source cells, and the summaries of a whole table kept
// by the row and column items of the line and column they belong to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "report/report_source.h"

namespace kex::report {

// A summary function of the application (its code, pivot_declarations.h),
// its name in the file format (ST_DataConsolidateFunction, ECMA-376 Part 1,
// 18.18.17) and the prefix of the caption it gives a data field
// ("Suma de IMPORTE").
struct SummaryFunction {
  int code;
  const char* name;
  const char* caption_prefix;
};
// The function of a code; none for a code the application does not have.
const SummaryFunction* summaryFunction(int code);

// The summary of the values of one data field over some rows.
struct Summary {
  std::uint64_t count = 0;    // values that are not empty
  std::uint64_t numbers = 0;  // numbers and dates among them
  double sum = 0, product = 1, min = 0, max = 0, mean = 0, m2 = 0;
  void add(const SourceCell& c);
  // The result of a summary function code; none where the application
  // shows an error (an average of nothing) or nothing.
  std::optional<double> result(int code) const;
};

// The summaries of every data field for every cell of a table, subtotals
// and grand totals among them: one set for each pair of a row-item prefix
// (the items of the outer row fields down to some level, none for the
// grand total) and a column-item prefix. Item numbers are the cache's.
class SummaryGrid {
 public:
  SummaryGrid() = default;
  // The source columns summarised, one per data field.
  explicit SummaryGrid(std::vector<int> data_columns);
  // Moved, never copied: it keeps pointers into its own summaries.
  SummaryGrid(SummaryGrid&&) = default;
  SummaryGrid& operator=(SummaryGrid&&) = default;
  SummaryGrid(const SummaryGrid&) = delete;
  SummaryGrid& operator=(const SummaryGrid&) = delete;

  // One source row: its items on the row and on the column fields (outer
  // first) and its cells.
  void add(const std::vector<std::uint32_t>& row_items,
           const std::vector<std::uint32_t>& column_items, const std::vector<SourceCell>& cells);
  // The summaries, one per data field, of the rows whose first row_levels
  // row items and first column_levels column items are these; null when no
  // row has them.
  const Summary* find(const std::vector<std::uint32_t>& row_items, int row_levels,
                      const std::vector<std::uint32_t>& column_items, int column_levels) const;

  // The distinct items of the rows on all the row fields, and on all the
  // column fields, in no particular order.
  std::vector<std::vector<std::uint32_t>> rowLeaves() const { return decoded(row_leaves_); }
  std::vector<std::vector<std::uint32_t>> columnLeaves() const { return decoded(column_leaves_); }

 private:
  static std::vector<std::vector<std::uint32_t>> decoded(
      const std::unordered_set<std::string>& keys);

  // The summaries a row with these row and column leaves counts in.
  std::vector<std::vector<Summary>*> cellsOf(std::size_t row_levels, std::size_t column_levels);

  std::vector<int> data_columns_;
  // By key: row level count, row items, column level count, column items.
  // The map's nodes stay where they are, so the pointers to them below do.
  std::unordered_map<std::string, std::vector<Summary>> summaries_;
  std::unordered_set<std::string> row_leaves_, column_leaves_;
  // By a row's row items followed by its column items: the summaries it
  // counts in, found once for each distinct pair of leaves.
  std::unordered_map<std::string, std::vector<std::vector<Summary>*>> cells_of_leaves_;
  std::string leaves_;  // kept to spare allocations
};

}  // namespace kex::report
