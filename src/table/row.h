// Typed access to one row of a table, shared by the DBF records, the work
// table's in-memory rows, the expression evaluator and the bulk DBF writer.
//
// A RowAccessor answers for the columns of a schema (a std::vector<Field>),
// by position. Each getter is called only for a column of the matching
// type: text() for C and M columns, number() for N, F, I, Y and B, date()
// for D, dateTime() for T, logical() for L. An implementation does no
// conversion and no allocation on these calls, so that a condition over a
// million rows stays cheap:
//
//   class MyRow final : public kex::table::RowAccessor {
//    public:
//     std::string_view text(std::size_t c) const override { return texts_[c]; }
//     double number(std::size_t c) const override { return numbers_[c]; }
//     kex::Date date(std::size_t c) const override { return dates_[c]; }
//     bool logical(std::size_t c) const override { return flags_[c]; }
//     ...
//   };
//
// A RowSource hands out the rows of a table in order for a whole-table pass
// (the bulk writer, an index build). row(i) may return the same accessor
// object repositioned each time; the reference is good until the next call.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/date.h"

namespace kex::table {

class RowAccessor {
 public:
  virtual ~RowAccessor() = default;
  // The stored text, blank-padded to the column width as a DBF holds it
  // (trailing blanks may be shorter or missing; readers treat them alike).
  virtual std::string_view text(std::size_t column) const = 0;
  virtual double number(std::size_t column) const = 0;
  virtual Date date(std::size_t column) const = 0;
  virtual bool logical(std::size_t column) const = 0;
  // Date-time columns (T); rows without such columns need not answer.
  virtual DateTime dateTime(std::size_t column) const;
};

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual std::size_t rowCount() const = 0;
  virtual const RowAccessor& row(std::size_t index) = 0;
};

}  // namespace kex::table
