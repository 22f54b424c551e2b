// One column of the work table, stored natively.
//
// The work table holds up to millions of rows, so a column keeps its cells
// in one typed vector rather than a Value per cell: fixed-width texts in one
// contiguous buffer of width bytes per row, numbers as doubles, dates as day
// serials, logical values as bytes. Memo texts (type M) are the only
// variable-width cells.
//
// Type codes: C text (blank-padded to the width, a longer value is cut),
// N and F fixed-point numbers (rounded to the decimals), I, Y and B numbers
// without a fixed width, D date, T date-time, L logical, M memo.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/value.h"

namespace kex::worktable {

enum class CellKind { kText, kNumber, kDate, kDateTime, kLogical, kMemo };

// The definition of a column: what the table engine is told when it makes
// the table (name, type code, width, decimals).
// The most digits after the point a column holds (a B column; N and F
// columns hold at most 15).
inline constexpr int kMaxColumnDecimals = 18;

struct ColumnSpec {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

class Column {
 public:
  // Checks the definition (known type, width and decimals in range) and
  // normalises the widths of the fixed types (D 8, L 1, T 8, I 4, Y 8, B 8).
  // Throws kex::Error(kArgument) for an invalid one.
  explicit Column(ColumnSpec definition);

  const ColumnSpec& definition() const { return spec_; }
  const std::string& name() const { return spec_.name; }
  char type() const { return spec_.type; }
  int width() const { return spec_.width; }
  int decimals() const { return spec_.decimals; }
  CellKind kind() const { return kind_; }
  std::size_t size() const { return size_; }

  // Appends `count` empty cells (blank text, 0, empty date, false).
  void appendEmpty(std::size_t count = 1);
  void reserve(std::size_t rows);

  // Cell readers; the row must exist. text() is the blank-padded text of a
  // C column (the memo text of an M column).
  std::string_view text(std::size_t row) const {
    if (kind_ == CellKind::kMemo) return memos_[row];
    const auto w = static_cast<std::size_t>(spec_.width);
    return {texts_.data() + row * w, w};
  }
  double number(std::size_t row) const { return numbers_[row]; }
  Date date(std::size_t row) const { return Date::fromSerial(dates_[row]); }
  bool dateEmpty(std::size_t row) const { return dates_[row] == Date().serial(); }
  // The day serial of a date cell (Date::serial()), for writers in a hurry.
  std::int32_t dateSerial(std::size_t row) const { return dates_[row]; }
  DateTime dateTime(std::size_t row) const { return date_times_[row]; }
  bool logical(std::size_t row) const { return logicals_[row] != 0; }
  // The cell as a Value of the column's kind.
  Value value(std::size_t row) const;
  // The empty Value of the column's kind.
  Value emptyValue() const;

  // Cell writers. set() takes a Value of the column's kind (a date-time is
  // accepted by a date column and a date by a date-time column); another
  // kind is a data type mismatch, kex::Error(kArgument). A number is rounded
  // to the decimals; one too large for the width is kex::Error(kArgument).
  void set(std::size_t row, const Value& v);
  void setText(std::size_t row, std::string_view s);
  void setNumber(std::size_t row, double n);
  void setDate(std::size_t row, Date d);
  void setLogical(std::size_t row, bool b);
  // Adds to the cell: a number column gets the sum, a date or date-time
  // column moves by the given number of days, a text column gets the text
  // joined after its trimmed content (cut to the width).
  void add(std::size_t row, const Value& v);

  // Rounds a number to the column's decimals and checks that it fits the
  // width; returns the stored value.
  double fit(double n) const;

  // Bytes held by the cells (capacity included).
  std::size_t memoryBytes() const;
  // Bytes the cells need at least: width per text row, 8 per number, ...
  std::size_t rawBytes() const;

 private:
  template <class V>
  void grow(V& v, std::size_t extra, typename V::value_type fill);

  ColumnSpec spec_;
  CellKind kind_;
  std::size_t size_ = 0;
  double max_positive_ = 0;  // numbers must stay below these (fixed width)
  double max_negative_ = 0;
  bool fixed_width_number_ = false;
  std::vector<char> texts_;
  std::vector<double> numbers_;
  std::vector<std::int32_t> dates_;
  std::vector<DateTime> date_times_;
  std::vector<std::uint8_t> logicals_;
  std::vector<std::string> memos_;
};

// Rounds half away from zero to `decimals` digits after the point, robust
// against the binary representation (2.675 rounds to 2.68).
double roundDecimals(double n, int decimals);
// 10 to the exponent, from a table for 0 to 20.
inline double powerOfTen(int exponent) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                       1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                       1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
  if (exponent >= 0 && exponent <= 20) return kPowers[exponent];
  return std::pow(10.0, exponent);
}

}  // namespace kex::worktable
