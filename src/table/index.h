// An in-memory index over the rows of a table: the row order of a key
// expression, ascending or descending, with prefix seeks on text keys.
//
//   Index idx(Expression::compile("apellido + nombre", schema), /*descending=*/false);
//   idx.build(rows);                                 // rows: a RowSource
//   for (std::uint32_t r : idx.order()) ...         // row numbers in key order
//   std::size_t pos = idx.seek(Value("GARC"));       // first key beginning with it
//   if (pos != Index::npos) current = idx.order()[pos];
//   idx.insert(new_row_number, accessor);           // keep it up to date
//   idx.update(row_number, accessor);               // after a change of the row
//
// Rows with equal keys keep their insertion order in both directions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/value.h"
#include "table/expression.h"
#include "table/row.h"

namespace kex::table {

class Index {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  explicit Index(Expression key, bool descending = false);

  const Expression& key() const { return key_; }
  bool descending() const { return descending_; }

  // Indexes rows 0 .. rows.rowCount() - 1, replacing what was indexed.
  void build(RowSource& rows);
  std::size_t size() const { return order_.size(); }
  // Row numbers in key order.
  const std::vector<std::uint32_t>& order() const { return order_; }
  // Position in order() of the row that holds row number `row`, or npos.
  std::size_t positionOf(std::uint32_t row) const;

  // Position in order() of the first row whose key matches `key`: a text
  // matches a text key that begins with it (its blanks count); other kinds
  // match the whole key. npos when no row matches. A value of a kind that
  // does not fit the key throws kex::Error(kArgument).
  std::size_t seek(const Value& key) const;

  // The index as an index file keeps it: every row's key bytes, in row
  // order, and the key order. restore() takes it back without sorting; it
  // throws kex::Error(kIo) when the parts do not fit together.
  struct Stored {
    std::string keys;                    // the keys of rows 0, 1, ... one after the other
    std::vector<std::uint32_t> lengths;  // per row: its key's length
    std::vector<std::uint32_t> order;    // row numbers in key order
  };
  Stored stored() const;
  void restore(Stored stored);

  // Adds row number `row` (the next one, rows are numbered from 0).
  void insert(std::uint32_t row, const RowAccessor& values);
  // Re-sorts row number `row` after its values changed.
  void update(std::uint32_t row, const RowAccessor& values);

 private:
  struct Item {
    std::uint64_t word;  // 8 key bytes, big-endian (complemented when descending)
    std::uint32_t row;
  };
  void sortRange(Item* first, Item* last, std::size_t at);
  std::string_view keyOf(std::uint32_t row) const;
  void storeKey(std::uint32_t row, const RowAccessor& values);
  bool before(std::uint32_t a, std::uint32_t b) const;
  std::size_t insertionPoint(std::uint32_t row) const;

  Expression key_;
  bool descending_;
  std::string keys_;                   // every row's key bytes, appended
  std::vector<std::uint64_t> offset_;  // per row number: start in keys_
  std::vector<std::uint32_t> length_;  // per row number: key length
  std::vector<std::uint32_t> order_;
  std::string scratch_;
};

}  // namespace kex::table
