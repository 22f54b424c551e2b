// The two-dimensional grid of values behind `array` and `kexarray`.
//
// A grid has `rows` allocated rows and `columns` columns of Values, counted
// from 1; a cell never written holds logical false. Writing a row beyond the
// end grows the grid by whole steps of 10 rows in one re-allocation, and
// `tope` remembers the highest row written (or what the owner stored into
// it). Columns never grow through writing: a column outside the grid fails.
//
// Row and column arguments are Values, as the procedures hand them over: a
// number is truncated to a whole number, an empty value (0, false, "", an
// argument left out) counts as 0, anything else is a kind mismatch. Every
// failure goes to fail(), which each class turns into its own report; fail()
// never returns.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "values/value_compare.h"

namespace kex::util {

// A plain grid of values, row by row: what `copy` takes and `grid()` gives.
struct CellGrid {
  long rows = 0;
  long columns = 0;
  std::vector<Value> cells;  // rows * columns, row-major

  const Value& at(long row, long column) const {  // 1-based, unchecked
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
  Value& at(long row, long column) {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
};

// The messages of the runtime for the failures of a grid.
inline constexpr std::string_view kSubscriptOutOfRange = "Subscript is outside the array.";
inline constexpr std::string_view kKindMismatch = "Operand kinds do not match.";
inline constexpr std::string_view kArrayTooLarge = "Array too large.";

// A row or column number as a whole number: truncated toward zero and held
// within +-2^53, where every whole number is exact and no later arithmetic
// on it overflows. NaN gives 0.
long wholeSubscript(double n);

class GridObject : public Object {
 public:
  static constexpr long kStep = 10;
  // The most cells a grid may hold (a row written beyond it fails instead of
  // exhausting memory): about 16 million, far above the few thousand rows the
  // containers hold.
  static constexpr long kMaxCells = 1L << 24;

  GridObject();

  long rows() const { return grid_.rows; }
  long columns() const { return grid_.columns; }
  long step() const { return kStep; }
  long tope() const { return tope_; }
  // Stores the number of rows in use, unchecked (what `xatope` does).
  void setTope(long tope) { tope_ = tope; }

  // The storage, for the owner who reads it directly.
  const CellGrid& grid() const { return grid_; }
  // One cell (1-based); fails outside the grid, never grows it.
  const Value& cell(long row, long column) const;

  // Allocates a rows by columns grid of logical false, tope 0; an empty
  // argument counts as 1.
  virtual void init(const Value& rows, const Value& columns);
  // The growth rule for a row about to be written.
  void checksize(const Value& row);
  void set(const Value& row, const Value& column, Value value);
  // Column empty means 1.
  Value get(const Value& row, const Value& column = Value()) const;
  // Column k receives values[k-1] for k up to min(columns, 19); a value not
  // given is stored as logical false.
  void assign(const Value& row, std::span<const Value> values);
  // The cell becomes cell + value: numbers add, texts join.
  void addto(const Value& row, const Value& column, Value value);
  // The first row from 1 to limit whose cell of the column equals the value
  // (column empty: 1; limit not given: tope), or 0.
  long find(const Value& value, const Value& column = Value(), const Value& limit = Value()) const;
  // Sorts rows 1 to count as whole rows by the column (empty: 1); count not
  // given: every allocated row, 0: nothing; order empty ascending, else
  // descending. Stable.
  void sort(const Value& column = Value(), const Value& count = Value(),
            const Value& order = Value());
  // The storage becomes a copy of the grid with its shape; tope stays.
  void copy(const CellGrid& grid);
  // checksize(destination), then the source row is copied over it.
  void cprow(const Value& source, const Value& destination);
  // An empty column (logical false) before the given one (1 to columns + 1).
  void inscol(const Value& column);
  // Removes a column (1 to columns); the last column cannot go.
  void delcol(const Value& column);

  // The failure of an operation: the runtime's message and the row and
  // column the failing call carried (null when it carried none).
  [[noreturn]] virtual void fail(std::string_view message, const Value* row,
                                 const Value* column) const = 0;

 protected:
  // How find compares texts.
  virtual TextRule findRule() const = 0;
  void replaceGrid(CellGrid grid) { grid_ = std::move(grid); }
  CellGrid& storage() { return grid_; }

 private:
  // A row or column argument as a whole number; fails on a non-number.
  long subscript(const Value& v, const Value* row, const Value* column) const;
  // A column argument that must lie in the grid.
  long columnIn(const Value& column, long default_column, const Value* row) const;
  Value& cellRef(long row, long column, const Value* row_arg, const Value* column_arg);

  CellGrid grid_;
  long tope_ = 0;
};

}  // namespace kex::util
