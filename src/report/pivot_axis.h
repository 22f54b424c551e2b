// The row and column axes of a pivot table in the classic tabular layout:
// the order of each field's items, and the lines of an axis (its items,
// the subtotals of the fields that ask for them, the blank lines after a
// field's items, the grand total).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "report/pivot_cache.h"

namespace kex::report {

// A field on the row, column or page axis (its source column) and what its
// declaration asked of it.
struct AxisField {
  int field = 0;
  bool subtotals = false;
  bool page_break = false;
  bool descending = false;
};

// One line of an axis: a row of the row axis, a column of the column axis.
struct AxisEntry {
  enum class Type { kItem, kSubtotal, kGrand, kBlank } type;
  int level = 0;                     // subtotal or blank: the field's level
  std::vector<std::uint32_t> items;  // items (cache numbers) of the levels it covers
  int repeat = 0;                    // leading levels shared with the entry before
  bool break_after = false;

  // How many levels' items the line names, on an axis of `fields` fields.
  int levels(int fields) const;
};

// By field, by item: the item's place in the order the table shows it
// (numbers and dates ascending, then texts without regard to case, then
// logical values, blanks last).
using ItemRanks = std::vector<std::vector<std::uint32_t>>;
ItemRanks rankItems(const std::vector<CacheField>& fields);

// What an axis shows besides its items.
struct AxisTotals {
  bool grand = false;                          // a grand-total line at the end
  bool row_axis = false;                       // blank lines and page breaks (the row axis only)
  const std::set<int>* blank_lines = nullptr;  // fields with a blank line after each item
};

// The lines of an axis over the distinct item combinations its rows have
// (`leaves`, one item per field of the axis, outer first).
std::vector<AxisEntry> layOutAxis(const std::vector<AxisField>& axis,
                                  std::vector<std::vector<std::uint32_t>> leaves,
                                  const ItemRanks& ranks, const AxisTotals& totals);

}  // namespace kex::report
