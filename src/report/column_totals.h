// What the totals row's SUBTOTAL formulas come to, computed from the cells
// the report writes, so that each formula cell carries its result (ECMA-376
// Part 1, 18.3.1.40 f and 18.3.1.96 v): readers that show stored values
// without recalculating see the totals, and the application recalculates
// the same figures from the same cells.
//
// Over a range SUBTOTAL(9) sums and SUBTOTAL(1) averages the numbers
// (dates are their serials); texts, logicals and empty cells are left out.
// An average over no number is the error #DIV/0!.
#pragma once

#include <cstddef>

#include "report/report_source.h"
#include "report/worksheet_part.h"

namespace kex::report {

// The function number of the totals formula: 1 (average) for the aggregate
// 'P', 9 (sum) for any other.
int subtotalFunction(char aggregate);

class ColumnTotal {
 public:
  void add(const SourceCell& cell);
  FormulaResult result(char aggregate) const;

 private:
  // Compensated (Neumaier) summation: the sum the applications compute
  // for long columns of amounts, not the drift of a running double.
  double sum_ = 0;
  double compensation_ = 0;
  std::size_t count_ = 0;
};

}  // namespace kex::report
