// Rows of Values as a RowSource, for feeding the engine in tests.
#pragma once

#include <ostream>
#include <vector>

#include "base/latin1.h"
#include "base/value.h"
#include "table/row.h"

namespace kex {
// Readable values in test failures: kind letter and content.
inline void PrintTo(const Value& v, std::ostream* os) {
  *os << v.kind() << ":";
  // The text is held in Latin-1 and converted, so that accents come out right in UTF-8 test
  // output.
  if (v.isText()) *os << '"' << latin1ToUtf8(v.text()) << '"';
  if (v.isNumber()) *os << v.number();
  if (v.isDate()) *os << (v.date().empty() ? "{}" : v.date().iso());
  if (v.isDateTime()) *os << v.dateTime().iso();
  if (v.isLogical()) *os << (v.logical() ? ".T." : ".F.");
}
}  // namespace kex

namespace kex::table::test {

// Reads one row through a pointer it doesn't own. The pointer starts as null and no getter checks
// it, so at() must come before the first read.
class ValueRow final : public RowAccessor {
 public:
  explicit ValueRow(const std::vector<Value>* v = nullptr) : v_(v) {}
  void at(const std::vector<Value>* v) { v_ = v; }
  std::string_view text(std::size_t c) const override { return (*v_)[c].text(); }
  double number(std::size_t c) const override { return (*v_)[c].number(); }
  Date date(std::size_t c) const override { return (*v_)[c].date(); }
  bool logical(std::size_t c) const override { return (*v_)[c].logical(); }
  DateTime dateTime(std::size_t c) const override { return (*v_)[c].dateTime(); }

 private:
  const std::vector<Value>* v_;
};

// Owns the rows but has a single accessor, which row() moves and returns again. After row(0) and
// then row(1), both references read row 1, so a caller must finish with one row before asking for
// the next.
class ValueRows final : public RowSource {
 public:
  explicit ValueRows(std::vector<std::vector<Value>> rows) : rows_(std::move(rows)) {}
  std::size_t rowCount() const override { return rows_.size(); }
  const RowAccessor& row(std::size_t i) override {
    row_.at(&rows_[i]);
    return row_;
  }
  // Open to changes by the tests. Adding a row can move the vector's storage, so call row() again
  // afterwards.
  std::vector<std::vector<Value>>& rows() { return rows_; }

 private:
  std::vector<std::vector<Value>> rows_;
  ValueRow row_;
};

}  // namespace kex::table::test
