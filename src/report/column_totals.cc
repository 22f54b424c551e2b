/*
 * Adds up a column's numeric and date cells one by one, then gives their average for 'P' or their
 * sum otherwise.
 */
#include "report/column_totals.h"

#include <cmath>

namespace kex::report {

int subtotalFunction(char aggregate) { return aggregate == 'P' ? 1 : 9; }

void ColumnTotal::add(const SourceCell& cell) {
  if (cell.kind != SourceCell::Kind::kNumber && cell.kind != SourceCell::Kind::kDate &&
      cell.kind != SourceCell::Kind::kDateTime) {
    return;
  }
  // The cell holds 0 where the number cannot be written (NaN, infinity).
  const double x = std::isfinite(cell.number) ? cell.number : 0.0;
  const double t = sum_ + x;
  // Saves what rounding drops, working from the larger operand: 1e16 + 1 gives t = 1e16, and (1e16
  // - t) + 1 keeps the 1.
  compensation_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
  sum_ = t;
  ++count_;
}

FormulaResult ColumnTotal::result(char aggregate) const {
  const double sum = sum_ + compensation_;
  if (subtotalFunction(aggregate) == 9) return FormulaResult::ofNumber(sum);
  // Avoids dividing by zero when no cell counted.
  if (count_ == 0) return FormulaResult::ofError("#DIV/0!");
  return FormulaResult::ofNumber(sum / static_cast<double>(count_));
}

}  // namespace kex::report
