/*
 * Keeps a table of values in one row-major vector with 1-based subscripts, and lets it grow, be
 * searched, sorted and reshaped. Operations that write to a row call checksize first, which adds
 * rows and raises tope_, and then resolve the cell; reading operations check the bounds and leave
 * the size alone. Arguments are turned into whole numbers by subscript or columnIn. A failed check
 * ends in the virtual fail(), which does not return, so the code after it relies on the condition.
 * Growth and the column operations can replace the storage, so cell references taken earlier do
 * not survive them.
 */
#include "values/value_grid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kex::util {
namespace {

constexpr long kMaxAssignColumns = 19;
// Subscripts beyond this are out of every grid.
constexpr double kSubscriptLimit = 9007199254740992.0;  // 2^53

// Logical false is also what a default Value() argument holds, so it counts as left out. The
// number 0 counts as given: sort with count 0 does nothing, while count false sorts the allocated
// rows.
bool notGiven(const Value& v) { return v.isUndefined() || (v.isLogical() && !v.logical()); }

}  // namespace

long wholeSubscript(double n) {
  // NaN is taken out first because clamp cannot order it. Clamping in turn precedes the cast,
  // since casting a double outside the range of long is undefined; 1e300 becomes 2^53.
  if (std::isnan(n)) return 0;
  return static_cast<long>(std::clamp(std::trunc(n), -kSubscriptLimit, kSubscriptLimit));
}

// Fills the fields directly instead of calling init(): while the base is being constructed, a
// virtual call cannot reach a derived class, and fail() has its implementation there.
GridObject::GridObject() {
  grid_.rows = 1;
  grid_.columns = 1;
  grid_.cells.resize(1);
}

long GridObject::subscript(const Value& v, const Value* row, const Value* column) const {
  if (v.isNumber()) {
    const double n = v.number();
    // wholeSubscript would turn NaN into 0, the same as an empty argument, so it is refused here.
    if (std::isnan(n)) fail(kSubscriptOutOfRange, row, column);
    return wholeSubscript(n);
  }
  if (!v.empty()) fail(kKindMismatch, row, column);
  return 0;
}

long GridObject::columnIn(const Value& column, long default_column, const Value* row) const {
  const long c = column.empty() ? default_column : subscript(column, row, &column);
  if (c < 1 || c > grid_.columns) fail(kSubscriptOutOfRange, row, &column);
  return c;
}

Value& GridObject::cellRef(long row, long column, const Value* row_arg, const Value* column_arg) {
  if (row < 1 || row > grid_.rows || column < 1 || column > grid_.columns)
    fail(kSubscriptOutOfRange, row_arg, column_arg);
  return grid_.at(row, column);
}

const Value& GridObject::cell(long row, long column) const {
  if (row < 1 || row > grid_.rows || column < 1 || column > grid_.columns) {
    const Value r(row), c(column);
    fail(kSubscriptOutOfRange, &r, &c);
  }
  return grid_.at(row, column);
}

void GridObject::init(const Value& rows, const Value& columns) {
  const long r = rows.empty() ? 1 : subscript(rows, &rows, nullptr);
  const long c = columns.empty() ? 1 : subscript(columns, nullptr, &columns);
  if (r < 1 || c < 1) fail(kSubscriptOutOfRange, &rows, &columns);
  // Dividing the limit avoids the product r * c, which could overflow with subscripts up to 2^53.
  // With 3 columns up to 5592405 rows pass. c is at least 1 by the check above.
  if (r > kMaxCells / c) fail(kArrayTooLarge, &rows, &columns);
  grid_.rows = r;
  grid_.columns = c;
  grid_.cells.assign(static_cast<std::size_t>(r * c), Value());
  tope_ = 0;
}

void GridObject::checksize(const Value& row) {
  const long r = subscript(row, &row, nullptr);
  if (grid_.rows < r) {
    // Rounds the missing rows up to whole steps: from 10 rows to row 25 it is (15 + 9) / 10 = 2
    // steps, giving 30 rows; from the initial single row to row 2 it is one step, giving 11.
    const long steps = (r - grid_.rows + kStep - 1) / kStep;
    const long new_rows = grid_.rows + steps * kStep;
    if (new_rows > kMaxCells / grid_.columns) fail(kArrayTooLarge, &row, nullptr);
    // Row-major with the same column count: existing cells keep their place.
    grid_.cells.resize(static_cast<std::size_t>(new_rows * grid_.columns));
    grid_.rows = new_rows;
  }
  // A row of 0 or below passes through without growth or a change of tope_; the callers reject it
  // in their own bounds check.
  if (tope_ < r) tope_ = r;
}

// The value arguments are taken by value (or copied) before the grid can
// grow, so that a caller may pass one of the grid's own cells.
void GridObject::set(const Value& row, const Value& column, Value value) {
  if (value.isUndefined()) value = Value();
  // Has to run before cellRef, because growth may reallocate the cells and leave an earlier
  // reference dangling.
  checksize(row);
  const long c = subscript(column, &row, &column);
  cellRef(subscript(row, &row, &column), c, &row, &column) = std::move(value);
}

Value GridObject::get(const Value& row, const Value& column) const {
  const long r = subscript(row, &row, &column);
  const long c = column.empty() ? 1 : subscript(column, &row, &column);
  if (r < 1 || r > grid_.rows || c < 1 || c > grid_.columns)
    fail(kSubscriptOutOfRange, &row, &column);
  return grid_.at(r, c);
}

void GridObject::assign(const Value& row, std::span<const Value> values) {
  const long last = std::min(grid_.columns, kMaxAssignColumns);
  // Copied before checksize, as the span may point into this grid's own cells. Slots without a
  // given value keep logical false and overwrite the old cell: two values for a 5-column grid
  // clear columns 3 to 5. In a 25-column grid, columns 20 to 25 stay as they were.
  std::vector<Value> row_values(static_cast<std::size_t>(last));
  for (std::size_t i = 0; i < row_values.size() && i < values.size(); ++i)
    if (!values[i].isUndefined()) row_values[i] = values[i];
  checksize(row);
  const long r = subscript(row, &row, nullptr);
  for (long k = 1; k <= last; ++k) {
    const Value column(k);
    cellRef(r, k, &row, &column) = std::move(row_values[static_cast<std::size_t>(k - 1)]);
  }
}

void GridObject::addto(const Value& row, const Value& column, Value value) {
  checksize(row);
  const long c = subscript(column, &row, &column);
  Value& cell = cellRef(subscript(row, &row, &column), c, &row, &column);
  // A cell not yet written holds logical false, so adding a number or text to it fails; the cell
  // needs a first value of the same kind.
  if (cell.kind() != value.kind()) fail(kKindMismatch, &row, &column);
  if (cell.isNumber()) {
    cell = Value(cell.number() + value.number());
  } else if (cell.isText()) {
    cell = Value(cell.text() + value.text());
  } else {
    fail(kKindMismatch, &row, &column);
  }
}

long GridObject::find(const Value& value, const Value& column, const Value& limit) const {
  const long c = columnIn(column, 1, nullptr);
  const long last = notGiven(limit) ? tope_ : subscript(limit, nullptr, &column);
  // tope_ can exceed the allocated rows, since setTope stores it unchecked and copy leaves it
  // alone, so the default limit is tested as well.
  if (last > grid_.rows) fail(kSubscriptOutOfRange, nullptr, &column);
  const TextRule rule = findRule();
  for (long r = 1; r <= last; ++r) {
    const std::optional<bool> equal = valuesEqual(grid_.at(r, c), value, rule);
    // An unwritten cell met before a match fails the search for a text or number, because its kind
    // is logical. Rows after the first match are not looked at.
    if (!equal) fail(kKindMismatch, nullptr, &column);
    if (*equal) return r;
  }
  return 0;
}

void GridObject::sort(const Value& column, const Value& count, const Value& order) {
  const long c = columnIn(column, 1, nullptr);
  const long n = notGiven(count) ? grid_.rows : subscript(count, nullptr, &column);
  if (n == 0) return;
  if (n < 0 || n > grid_.rows) fail(kSubscriptOutOfRange, nullptr, &column);
  const bool descending = !order.empty();
  std::vector<long> perm(static_cast<std::size_t>(n));
  // The sort moves row numbers, not cells, so the comparator reads an unchanged grid throughout.
  // Keys 30, 10, 20 ascending give perm 2, 3, 1.
  std::iota(perm.begin(), perm.end(), 1L);
  std::stable_sort(perm.begin(), perm.end(), [&](long a, long b) {
    return compareForSort(grid_.at(a, c), grid_.at(b, c), descending) < 0;
  });
  std::vector<Value> sorted;
  sorted.reserve(static_cast<std::size_t>(n * grid_.columns));
  // perm names each row once, so moving the cells out is enough and none is read again.
  for (long r : perm)
    for (long k = 1; k <= grid_.columns; ++k) sorted.push_back(std::move(grid_.at(r, k)));
  // The first n rows are the front of the row-major vector, so rows after n keep their contents.
  std::move(sorted.begin(), sorted.end(), grid_.cells.begin());
}

void GridObject::copy(const CellGrid& grid) {
  if (grid.rows < 1 || grid.columns < 1 ||
      grid.cells.size() != static_cast<std::size_t>(grid.rows * grid.columns))
    fail(kSubscriptOutOfRange, nullptr, nullptr);
  // Copying the grid onto itself, as with the reference from grid(), changes nothing and is
  // skipped.
  if (&grid != &grid_) grid_ = grid;
}

void GridObject::cprow(const Value& source, const Value& destination) {
  // Growing first means the source is checked against the new size: with 10 rows, copying row 12
  // to row 15 grows the grid to 20 and copies an unwritten row.
  checksize(destination);
  const long s = subscript(source, &source, nullptr);
  const long d = subscript(destination, &destination, nullptr);
  if (s < 1 || s > grid_.rows) fail(kSubscriptOutOfRange, &source, nullptr);
  if (d < 1 || d > grid_.rows) fail(kSubscriptOutOfRange, &destination, nullptr);
  if (s == d) return;
  for (long k = 1; k <= grid_.columns; ++k) grid_.at(d, k) = grid_.at(s, k);
}

void GridObject::inscol(const Value& column) {
  const long c = subscript(column, nullptr, &column);
  if (c < 1 || c > grid_.columns + 1) fail(kSubscriptOutOfRange, nullptr, &column);
  if (grid_.columns + 1 > kMaxCells / grid_.rows) fail(kArrayTooLarge, nullptr, &column);
  CellGrid wider{grid_.rows, grid_.columns + 1, {}};
  wider.cells.reserve(static_cast<std::size_t>(wider.rows * wider.columns));
  for (long r = 1; r <= grid_.rows; ++r) {
    for (long k = 1; k <= grid_.columns + 1; ++k) {
      // The new cell goes in ahead of old column k. For c = 2 of 3 columns a row becomes old 1,
      // empty, old 2, old 3; the extra pass at columns + 1 serves c = 4, which appends.
      if (k == c) wider.cells.emplace_back();
      if (k <= grid_.columns) wider.cells.push_back(std::move(grid_.at(r, k)));
    }
  }
  grid_ = std::move(wider);
}

void GridObject::delcol(const Value& column) {
  const long c = subscript(column, nullptr, &column);
  // Refusing the last column keeps columns at 1 or more, which checksize needs when it divides by
  // it.
  if (c < 1 || c > grid_.columns || grid_.columns == 1)
    fail(kSubscriptOutOfRange, nullptr, &column);
  CellGrid narrower{grid_.rows, grid_.columns - 1, {}};
  narrower.cells.reserve(static_cast<std::size_t>(narrower.rows * narrower.columns));
  for (long r = 1; r <= grid_.rows; ++r)
    for (long k = 1; k <= grid_.columns; ++k)
      if (k != c) narrower.cells.push_back(std::move(grid_.at(r, k)));
  grid_ = std::move(narrower);
}

}  // namespace kex::util
