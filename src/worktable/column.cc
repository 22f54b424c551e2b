/*
 * Keeps the cells of one column in the typed vector that its kind selects, and checks and converts
 * values on their way in. The constructor validates the definition and derives the number limits
 * that fit() tests later. Rows come into being through appendEmpty(); the setters and add() only
 * overwrite existing cells and do not check the row number. Numbers written by set(), setNumber()
 * or add() all pass through fit(), so a stored number is already rounded and within range.
 */
#include "worktable/column.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/error.h"
#include "base/latin1.h"
#include "table/field.h"
#include "table/field_type.h"
#include "worktable/worktable_messages.h"

namespace kex::worktable {
namespace {

// The field type of a column's type code; a type no column has is an error.
const table::FieldType& typeOf(const ColumnSpec& spec) {
  const table::FieldType* type = table::fieldType(spec.type);
  if (!type || !type->column) {
    throw Error(ErrorKind::kArgument, msg::invalidFieldType(std::string(1, spec.type)));
  }
  return *type;
}

// Text and memo types share the value kind 'C' and are told apart by the memo flag. Whatever is
// not listed becomes logical, so a new value kind needs a case of its own here.
CellKind kindOf(const table::FieldType& type) {
  switch (type.value_kind) {
    case 'C':
      return type.memo ? CellKind::kMemo : CellKind::kText;
    case 'N':
      return CellKind::kNumber;
    case 'D':
      return CellKind::kDate;
    case 'T':
      return CellKind::kDateTime;
    default:
      return CellKind::kLogical;
  }
}

[[noreturn]] void mismatch(const std::string& column) {
  throw Error(ErrorKind::kArgument, msg::dataTypeMismatch(column));
}

}  // namespace

double roundDecimals(double n, int decimals) {
  if (!std::isfinite(n)) return n;
  const double scale = powerOfTen(decimals);
  const double scaled = n * scale;
  // From 2^52 on a double holds no fraction: it is whole already (a 15-digit
  // product code must come back as it went in).
  if (std::fabs(scaled) >= 4503599627370496.0) return n;
  // A value written in decimal as an exact half (2.675, stored as
  // 2.67499...) rounds away from zero: only a fraction within a few ulps of
  // one half is moved, so that no other value crosses to the next integer.
  const double whole = std::trunc(scaled);
  const double fraction = std::fabs(scaled - whole);
  // The tolerance grows with the number. Without the cap it would reach 0.5 at 2^49, and whole
  // numbers, whose fraction is 0, would be taken for halves and moved up by one.
  const double tolerance = std::min(0.25, std::fabs(scaled) * 4 * DBL_EPSILON);
  // 1.005 to 2 decimals scales to 100.49999999999999, which std::round would take down to 100. It
  // is about 1.4e-14 away from the half, within the tolerance of about 8.9e-14, so the result is
  // 101 / 100 = 1.01.
  if (std::fabs(fraction - 0.5) <= tolerance) return (whole + std::copysign(1.0, scaled)) / scale;
  return std::round(scaled) / scale;
}

// kind_ is computed from spec_, which works because spec_ is declared first in the class. An
// unknown type therefore throws before the name is looked at.
Column::Column(ColumnSpec definition) : spec_(std::move(definition)), kind_(kindOf(typeOf(spec_))) {
  if (spec_.name.empty()) throw Error(ErrorKind::kArgument, msg::columnWithoutName());
  const table::FieldType& type = typeOf(spec_);
  table::Field field{spec_.name, spec_.type, spec_.width, spec_.decimals};
  // A column of a fixed-width type takes the type's width and, without
  // decimals, 0 whatever the declaration says.
  if (type.fixed_width != 0) field.width = type.fixed_width;
  if (type.decimals == table::Decimals::kNone) field.decimals = 0;
  // Runs on the normalised field, so a stray width declared for a fixed-width type does not count
  // as an error.
  table::checkWidthAndDecimals(field, type);
  spec_.width = field.width;
  spec_.decimals = field.decimals;
  if (type.decimals == table::Decimals::kFixedPoint) {
    fixed_width_number_ = true;
    // Digits left of the point; a minus sign takes one of them.
    const int int_digits = spec_.width - (spec_.decimals > 0 ? spec_.decimals + 1 : 0);
    // Width 8 with 2 decimals leaves 5 digits: positive numbers must stay below 100000 and
    // negative ones above -10000, since "-10000.00" takes 9 characters. With no digit left of the
    // point the negative limit is 0, which refuses every negative number.
    max_positive_ = powerOfTen(int_digits);
    max_negative_ = int_digits > 0 ? powerOfTen(int_digits - 1) : 0;
  }
}

template <class V>
void Column::grow(V& v, std::size_t extra, typename V::value_type fill) {
  // Growth by half the size keeps the slack under 50% for large tables.
  const std::size_t need = v.size() + extra;
  // A full vector with capacity 1000 that needs one more element goes to 1564. The constant 64
  // spares small columns repeated reallocation.
  if (need > v.capacity()) v.reserve(std::max(need, v.capacity() + v.capacity() / 2 + 64));
  v.resize(need, fill);
}

void Column::reserve(std::size_t rows) {
  switch (kind_) {
    case CellKind::kText:
      texts_.reserve(rows * static_cast<std::size_t>(spec_.width));
      break;
    case CellKind::kNumber:
      numbers_.reserve(rows);
      break;
    case CellKind::kDate:
      dates_.reserve(rows);
      break;
    case CellKind::kDateTime:
      date_times_.reserve(rows);
      break;
    case CellKind::kLogical:
      logicals_.reserve(rows);
      break;
    case CellKind::kMemo:
      memos_.reserve(rows);
      break;
  }
}

void Column::appendEmpty(std::size_t count) {
  switch (kind_) {
    case CellKind::kText:
      // A text row takes width bytes, so 3 rows of width 10 add 30 blanks. That is why size_
      // counts the rows separately from the vectors.
      grow(texts_, count * static_cast<std::size_t>(spec_.width), ' ');
      break;
    case CellKind::kNumber:
      grow(numbers_, count, 0.0);
      break;
    case CellKind::kDate:
      grow(dates_, count, Date().serial());
      break;
    case CellKind::kDateTime:
      grow(date_times_, count, DateTime());
      break;
    case CellKind::kLogical:
      grow(logicals_, count, std::uint8_t{0});
      break;
    case CellKind::kMemo:
      grow(memos_, count, std::string());
      break;
  }
  size_ += count;
}

Value Column::value(std::size_t row) const {
  switch (kind_) {
    case CellKind::kText:
    case CellKind::kMemo:
      return Value(text(row));
    case CellKind::kNumber:
      return Value(numbers_[row]);
    case CellKind::kDate:
      return Value(date(row));
    case CellKind::kDateTime:
      return Value(date_times_[row]);
    case CellKind::kLogical:
      return Value(logicals_[row] != 0);
  }
  return Value();
}

// Has to agree with the fill values in appendEmpty(), so that a fresh cell reads back as the empty
// value.
Value Column::emptyValue() const {
  switch (kind_) {
    case CellKind::kText:
      return Value(std::string(static_cast<std::size_t>(spec_.width), ' '));
    case CellKind::kMemo:
      return Value(std::string());
    case CellKind::kNumber:
      return Value(0.0);
    case CellKind::kDate:
      return Value(Date());
    case CellKind::kDateTime:
      return Value(DateTime());
    case CellKind::kLogical:
      return Value(false);
  }
  return Value();
}

double Column::fit(double n) const {
  // Tested first because NaN compares false with every limit and would slip through the range
  // checks below.
  if (!std::isfinite(n)) {
    throw Error(ErrorKind::kArgument, msg::numericOverflow(spec_.name));
  }
  if (spec_.type == 'I') {
    // Rounded before the range check: 2147483647.4 is accepted as 2147483647, while 2147483647.5
    // becomes 2147483648 and is refused.
    const double r = std::round(n);
    if (r < -2147483648.0 || r > 2147483647.0) {
      throw Error(ErrorKind::kArgument, msg::numericOverflow(spec_.name));
    }
    return r;
  }
  // Numbers without a fixed width have no limit to test here: Y keeps 4 decimals, and the others
  // are stored as given.
  if (!fixed_width_number_) return spec_.type == 'Y' ? roundDecimals(n, 4) : n;
  // The limits apply to the rounded number. With width 8 and 2 decimals, 99999.996 becomes 100000
  // and no longer fits.
  const double r = roundDecimals(n, spec_.decimals);
  if (r >= max_positive_ || (r < 0 && -r >= max_negative_)) {
    throw Error(ErrorKind::kArgument,
                msg::numberDoesNotFit(n, spec_.name, spec_.width, spec_.decimals));
  }
  return r == 0 ? 0.0 : r;  // no negative zero
}

void Column::setText(std::size_t row, std::string_view s) {
  if (kind_ == CellKind::kMemo) {
    memos_[row].assign(s);
    return;
  }
  if (kind_ != CellKind::kText) mismatch(spec_.name);
  const auto w = static_cast<std::size_t>(spec_.width);
  char* cell = texts_.data() + row * w;
  const std::size_t n = std::min(w, s.size());
  // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
  if (n > 0) std::memcpy(cell, s.data(), n);
  // Blanks the rest of the cell, so that no tail of a longer earlier text remains.
  std::memset(cell + n, ' ', w - n);
}

void Column::setNumber(std::size_t row, double n) {
  if (kind_ != CellKind::kNumber) mismatch(spec_.name);
  // fit() throws before the assignment, so a refused number leaves the cell as it was.
  numbers_[row] = fit(n);
}

void Column::setDate(std::size_t row, Date d) {
  if (kind_ == CellKind::kDateTime) {
    // A date becomes midnight of that day; an empty date is mapped to the empty date-time
    // explicitly.
    date_times_[row] = d.empty() ? DateTime() : DateTime(d, 0, 0, 0);
    return;
  }
  if (kind_ != CellKind::kDate) mismatch(spec_.name);
  dates_[row] = d.serial();
}

void Column::setLogical(std::size_t row, bool b) {
  if (kind_ != CellKind::kLogical) mismatch(spec_.name);
  logicals_[row] = b ? 1 : 0;
}

void Column::set(std::size_t row, const Value& v) {
  switch (kind_) {
    case CellKind::kText:
    case CellKind::kMemo:
      if (!v.isText()) mismatch(spec_.name);
      setText(row, v.text());
      return;
    case CellKind::kNumber:
      if (!v.isNumber()) mismatch(spec_.name);
      setNumber(row, v.number());
      return;
    case CellKind::kDate:
      if (v.isDate()) {
        dates_[row] = v.date().serial();
      } else if (v.isDateTime()) {
        // The time of day is dropped.
        dates_[row] = v.dateTime().date().serial();
      } else {
        mismatch(spec_.name);
      }
      return;
    case CellKind::kDateTime:
      if (v.isDateTime()) {
        date_times_[row] = v.dateTime();
      } else if (v.isDate()) {
        setDate(row, v.date());
      } else {
        mismatch(spec_.name);
      }
      return;
    case CellKind::kLogical:
      if (!v.isLogical()) mismatch(spec_.name);
      logicals_[row] = v.logical() ? 1 : 0;
      return;
  }
}

void Column::add(std::size_t row, const Value& v) {
  switch (kind_) {
    case CellKind::kNumber:
      if (!v.isNumber()) mismatch(spec_.name);
      setNumber(row, numbers_[row] + v.number());
      return;
    case CellKind::kDate:
      if (!v.isNumber()) mismatch(spec_.name);
      // Date columns move by whole days: 1.5 is rounded to 2.
      dates_[row] = date(row).addDays(static_cast<std::int64_t>(std::llround(v.number()))).serial();
      return;
    case CellKind::kDateTime:
      if (!v.isNumber()) mismatch(spec_.name);
      // Days are turned into seconds, so 0.5 moves the cell by 43200 seconds.
      date_times_[row] = date_times_[row].addSeconds(std::llround(v.number() * 86400));
      return;
    case CellKind::kText:
    case CellKind::kMemo:
      if (!v.isText()) mismatch(spec_.name);
      // "AB" in a cell of width 10 plus "CD" gives "ABCD"; without the trim the new text would
      // start behind the padding and be cut off. Memo texts keep their trailing blanks. The joined
      // string is a separate copy, which matters because text(row) points into the very cell that
      // setText() overwrites.
      setText(row,
              std::string(kind_ == CellKind::kText ? trimRight(text(row)) : text(row)) + v.text());
      return;
    case CellKind::kLogical:
      mismatch(spec_.name);
  }
}

std::size_t Column::memoryBytes() const {
  std::size_t memo_bytes = 0;
  // Counts a memo of up to 15 characters as stored inside the string object itself, and a longer
  // one as a heap block with its terminator.
  for (const auto& m : memos_) memo_bytes += m.capacity() > 15 ? m.capacity() + 1 : 0;
  return texts_.capacity() + numbers_.capacity() * sizeof(double) +
         dates_.capacity() * sizeof(std::int32_t) + date_times_.capacity() * sizeof(DateTime) +
         logicals_.capacity() + memos_.capacity() * sizeof(std::string) + memo_bytes;
}

// Counts the rows in use instead of the capacity, and for memos just the characters.
std::size_t Column::rawBytes() const {
  switch (kind_) {
    case CellKind::kText:
      return size_ * static_cast<std::size_t>(spec_.width);
    case CellKind::kNumber:
      return size_ * sizeof(double);
    case CellKind::kDate:
      return size_ * sizeof(std::int32_t);
    case CellKind::kDateTime:
      return size_ * sizeof(DateTime);
    case CellKind::kLogical:
      return size_;
    case CellKind::kMemo: {
      std::size_t n = 0;
      for (const auto& m : memos_) n += m.size();
      return n;
    }
  }
  return 0;
}

}  // namespace kex::worktable
