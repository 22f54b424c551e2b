/*
 * Stores rows as parallel columns, with a cursor and one optional sorted index over them. A write
 * passes checkWritable(), changes the cells, then either repairs the index for that one row or
 * marks it stale, and the next ordered read rebuilds it in refreshIndex(). While the index is
 * fresh, keys_ holds one key per row number and order_ holds each row number once, sorted by those
 * keys. The cursor is the row in current_; current_position_ merely caches its place in order_.
 */
#include "worktable/work_table.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/error.h"
#include "base/latin1.h"
#include "worktable/worktable_messages.h"

namespace kex::worktable {
WorkTable::WorkTable(const std::vector<ColumnSpec>& definitions) {
  columns_.reserve(definitions.size());
  for (const auto& definition : definitions) addColumn(definition);
}

std::optional<std::size_t> WorkTable::findColumn(std::string_view name) const {
  const std::string_view wanted = trim(name);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (equalsNoCase(columns_[i].name(), wanted)) return i;
  }
  return std::nullopt;
}

std::size_t WorkTable::columnIndex(std::string_view name) const {
  // An exact spelling seen before skips the scan. Entries cannot go out of date because columns
  // are only added at the end, and failed lookups are not stored, so a name missing now is found
  // once its column exists.
  if (auto it = spelled_.find(std::string(name)); it != spelled_.end()) return it->second;
  if (auto i = findColumn(name)) {
    if (spelled_.size() < 256) spelled_.emplace(name, *i);
    return *i;
  }
  throw Error(ErrorKind::kArgument, msg::columnNotFound(name));
}

std::size_t WorkTable::orderedRow(std::size_t position) const {
  refreshIndex();
  return index_ ? order_[position] : position;
}

std::size_t WorkTable::currentRow() const {
  if (current_ == kEof) {
    throw Error(ErrorKind::kArgument, msg::noCurrentRow());
  }
  return current_;
}

void WorkTable::goTop() {
  refreshIndex();
  current_ = rows_ == 0 ? kEof : orderedRow(0);
  current_position_ = current_ == kEof ? kEof : 0;
}

void WorkTable::skip() {
  if (current_ == kEof) return;
  refreshIndex();
  // After append(), goTo() or a rebuild the place may be unknown, so a binary search recovers it
  // before stepping. With order_ 2, 0, 1 and row 0 current, the place is 1, the next row is 1, and
  // one more skip reaches the end.
  if (index_ && current_position_ == kEof) current_position_ = positionInOrder(current_);
  const std::size_t next = (index_ ? current_position_ : current_) + 1;
  current_ = next < rows_ ? orderedRow(next) : kEof;
  current_position_ = current_ == kEof ? kEof : next;
}

void WorkTable::goTo(std::size_t row) {
  current_ = row < rows_ ? row : kEof;
  current_position_ = kEof;  // found again at the next skip
}

// setIndex() and dropIndex() do not call this, so a read-only table can still be given another row
// order.
void WorkTable::checkWritable() const {
  if (read_only_) {
    throw Error(ErrorKind::kOther, msg::workTableReadOnly());
  }
}

std::size_t WorkTable::append() {
  checkWritable();
  for (auto& c : columns_) c.appendEmpty();
  // Set before indexAppendedRow(), which compares its row with current_ to record the cursor's
  // place.
  current_ = rows_++;
  current_position_ = kEof;
  indexAppendedRow(current_);
  return current_;
}

void WorkTable::appendRows(std::size_t count) {
  checkWritable();
  for (auto& c : columns_) c.appendEmpty(count);
  rows_ += count;
  touch();
}

void WorkTable::reserve(std::size_t rows) {
  for (auto& c : columns_) c.reserve(rows);
}

void WorkTable::set(std::size_t row, std::size_t column, const Value& v) {
  checkWritable();
  columns_[column].set(row, v);
  // The key is computed from the stored cells, so this must follow the write.
  reindexRow(row);
}

void WorkTable::add(std::size_t row, std::size_t column, const Value& v) {
  checkWritable();
  columns_[column].add(row, v);
  reindexRow(row);
}

// order_ is sorted by (key, row number), descending keys reversed, so that
// equal keys keep the insertion order as the full build's stable sort.
std::size_t WorkTable::placeInOrder(std::size_t row) const {
  const bool descending = index_->descending;
  // With keys B, A, B for rows 0, 1, 2 in ascending order, order_ is 1, 0, 2; for row 2 the test
  // holds for rows 1 and 0, so its place is 2.
  auto before = [&](std::uint32_t other) {
    int c = keys_[other].compare(keys_[row]);
    if (descending) c = -c;
    return c < 0 || (c == 0 && other < row);
  };
  return static_cast<std::size_t>(std::partition_point(order_.begin(), order_.end(), before) -
                                  order_.begin());
}

std::size_t WorkTable::positionInOrder(std::size_t row) const { return placeInOrder(row); }

void WorkTable::reindexRow(std::size_t row) {
  if (!index_ || index_stale_) return;  // a rebuild is due anyway
  std::string key;
  index_->key.append(*this, row, key);
  if (key == keys_[row]) return;
  // The old place is searched with the old key, so the erase must come before keys_.assign(). The
  // new place is then searched while order_ lacks the row.
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(positionInOrder(row)));
  keys_.assign(row, key);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(placeInOrder(row)),
                static_cast<std::uint32_t>(row));
  current_position_ = kEof;  // rows between moved by one
}

void WorkTable::indexAppendedRow(std::size_t row) {
  if (!index_ || index_stale_) {
    touch();
    return;
  }
  // Sorted in at once: a program that seeks and appends by turns (one row
  // per new key) would otherwise rebuild the whole index at every seek.
  try {
    keys_.push([&](std::string& out) { index_->key.append(*this, row, out); });
  } catch (...) {
    touch();  // the rebuild at the next read reports it, as before appends were sorted in
    return;
  }
  const std::size_t to = placeInOrder(row);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(to), static_cast<std::uint32_t>(row));
  if (row == current_) current_position_ = to;
}

Column& WorkTable::mutableColumn(std::size_t column) {
  checkWritable();
  // Marked stale up front because writes through the returned reference are not seen here. An
  // ordered read clears the mark, so fetch the reference again before writing after one.
  touch();
  return columns_[column];
}

void WorkTable::addColumn(const ColumnSpec& definition) {
  checkWritable();
  if (findColumn(definition.name)) {
    throw Error(ErrorKind::kArgument, msg::duplicateColumn(definition.name));
  }
  Column c(definition);
  // Brings the new column to the current row count, so that one row number is valid in all
  // columns.
  c.appendEmpty(rows_);
  columns_.push_back(std::move(c));
  touch();
}

void WorkTable::setIndex(std::string tag, IndexKey key, bool descending) {
  index_ = Index{std::move(tag), std::move(key), descending};
  index_stale_ = true;
  refreshIndex();  // a key that cannot be computed fails here, not later
}

void WorkTable::dropIndex() {
  index_.reset();
  index_stale_ = false;
  keys_ = IndexKeys();
  order_ = {};
  current_position_ = kEof;
}

void WorkTable::refreshIndex() const {
  if (!index_ || !index_stale_) return;
  keys_.clear();
  keys_.reserve(rows_);
  for (std::size_t r = 0; r < rows_; ++r) {
    keys_.push([&](std::string& out) { index_->key.append(*this, r, out); });
  }
  order_.resize(rows_);
  std::iota(order_.begin(), order_.end(), 0u);
  if (index_->descending) {
    // Swapping the operands, rather than reversing an ascending result, leaves equal keys in
    // ascending row order, which placeInOrder() relies on.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys_[b] < keys_[a]; });
  } else {
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys_[a] < keys_[b]; });
  }
  current_position_ = kEof;
  index_stale_ = false;
}

bool WorkTable::seek(const Value& key) {
  if (!index_) throw Error(ErrorKind::kIndexMissing, msg::noIndex());
  refreshIndex();
  std::string wanted;
  index_->key.appendSeek(key, wanted);
  // Keys cut to the length of the wanted key are sorted like the keys.
  auto cut = [&](std::uint32_t r) { return keys_[r].substr(0, wanted.size()); };
  std::vector<std::uint32_t>::const_iterator it;
  if (index_->descending) {
    it = std::partition_point(order_.begin(), order_.end(),
                              [&](std::uint32_t r) { return cut(r) > wanted; });
  } else {
    it = std::partition_point(order_.begin(), order_.end(),
                              [&](std::uint32_t r) { return cut(r) < wanted; });
  }
  if (it != order_.end() && cut(*it) == wanted) {
    current_ = *it;
    current_position_ = static_cast<std::size_t>(it - order_.begin());
    return true;
  }
  current_ = kEof;
  current_position_ = kEof;
  return false;
}

std::size_t WorkTable::memoryBytes() const {
  std::size_t n = sizeof(*this) + columns_.capacity() * sizeof(Column);
  for (const auto& c : columns_) n += c.memoryBytes();
  n += keys_.memoryBytes() + order_.capacity() * 4;
  return n;
}

std::size_t WorkTable::rawBytes() const {
  std::size_t n = 0;
  for (const auto& c : columns_) n += c.rawBytes();
  return n;
}

}  // namespace kex::worktable
