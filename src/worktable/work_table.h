// The rows of the work table: columns stored natively, an insertion order,
// an optional index that gives another row order, and a current row.
//
// Rows are numbered from 0 in the order they were added. The current order
// is the index order when an index is set, else the insertion order. The
// cursor is on one row or at the end (eof). Every change goes through this
// class, so that an index follows appended and changed rows: a changed cell
// moves its row in the order when its key changed (a change of another
// column costs one key computation, an appended row one key and its
// insertion); rows added in bulk are sorted in on the next move or read of
// the order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/value.h"
#include "worktable/column.h"
#include "worktable/index_keys.h"

namespace kex::worktable {

class WorkTable;

// An index key: the order-preserving bytes of a row's key (comparing two
// keys byte by byte orders the rows), and the same bytes for a seek value
// (a value of a kind that does not fit the key is kex::Error(kArgument)).
struct IndexKey {
  std::function<void(const WorkTable& table, std::size_t row, std::string& out)> append;
  std::function<void(const Value& value, std::string& out)> appendSeek;
};

class WorkTable {
 public:
  static constexpr std::size_t kEof = static_cast<std::size_t>(-1);

  // Column names must be unique without regard to case.
  explicit WorkTable(const std::vector<ColumnSpec>& definitions);

  std::size_t columnCount() const { return columns_.size(); }
  const Column& column(std::size_t i) const { return columns_[i]; }
  const std::vector<Column>& columns() const { return columns_; }
  // The column of that name, compared without regard to case, or none.
  std::optional<std::size_t> findColumn(std::string_view name) const;
  // As findColumn; a missing column is kex::Error(kArgument).
  std::size_t columnIndex(std::string_view name) const;

  std::size_t rowCount() const { return rows_; }

  // The row at a position of the current order (0 <= position < rowCount()).
  std::size_t orderedRow(std::size_t position) const;
  // Visits every row in the current order.
  template <class F>
  void forEachRow(F&& f) const {
    refreshIndex();
    if (!index_) {
      for (std::size_t r = 0; r < rows_; ++r) f(r);
    } else {
      for (std::uint32_t r : order_) f(static_cast<std::size_t>(r));
    }
  }

  // Cursor.
  bool eof() const { return current_ == kEof; }
  // The current row; at the end this is kex::Error(kArgument).
  std::size_t currentRow() const;
  void goTop();
  void skip();
  void goTo(std::size_t row);

  // Appends one row with every cell empty; it becomes the current row.
  std::size_t append();
  // Appends `count` empty rows at once (bulk loads); the cursor stays.
  void appendRows(std::size_t count);
  void reserve(std::size_t rows);

  // Cell access; a read-only table refuses every change.
  Value value(std::size_t row, std::size_t column) const { return columns_[column].value(row); }
  void set(std::size_t row, std::size_t column, const Value& v);
  void add(std::size_t row, std::size_t column, const Value& v);
  // Direct writers for bulk loads (no kind check beyond the column's).
  Column& mutableColumn(std::size_t column);

  // Adds a column after the last one; existing rows get its empty value.
  void addColumn(const ColumnSpec& definition);

  bool readOnly() const { return read_only_; }
  void setReadOnly(bool read_only) { read_only_ = read_only; }

  // Index: builds the tag on the key and makes it the row order.
  void setIndex(std::string tag, IndexKey key, bool descending);
  void dropIndex();
  bool hasIndex() const { return index_.has_value(); }
  // The first (only) index tag, or "".
  std::string indexTag() const { return index_ ? index_->tag : std::string(); }
  bool indexDescending() const { return index_ && index_->descending; }
  // Moves to the first row, in index order, whose key matches: texts by
  // prefix, other kinds exactly. True when found; else the table is at its
  // end. Without an index this is kex::Error(kIndexMissing).
  bool seek(const Value& key);

  // Bytes the table holds, and the bytes its cells need at least.
  std::size_t memoryBytes() const;
  std::size_t rawBytes() const;

 private:
  struct Index {
    std::string tag;
    IndexKey key;
    bool descending = false;
  };
  void checkWritable() const;
  void touch() { index_stale_ = index_.has_value(); }
  // Moves a changed row to its place in the index order.
  void reindexRow(std::size_t row);
  // Puts a row just appended at its place in the index order.
  void indexAppendedRow(std::size_t row);
  // Where in order_ a row belongs by keys_[row] (a binary search): its
  // position when order_ holds it, its place to go when not.
  std::size_t placeInOrder(std::size_t row) const;
  std::size_t positionInOrder(std::size_t row) const;
  void refreshIndex() const;

  std::vector<Column> columns_;
  // Names as callers spell them -> column; most callers repeat one spelling.
  mutable std::unordered_map<std::string, std::size_t> spelled_;
  std::size_t rows_ = 0;
  std::size_t current_ = kEof;
  bool read_only_ = false;
  std::optional<Index> index_;
  // Index state, rebuilt lazily after a change.
  mutable bool index_stale_ = false;
  mutable IndexKeys keys_;                    // per row, order-preserving bytes
  mutable std::vector<std::uint32_t> order_;  // rows in index order
  // The position of the current row in order_, kEof when it is not known
  // (skip then finds it again).
  mutable std::size_t current_position_ = kEof;
};

}  // namespace kex::worktable
