#include "table/index.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"

namespace kex::table {

Index::Index(Expression key, bool descending) : key_(std::move(key)), descending_(descending) {}

std::string_view Index::keyOf(std::uint32_t row) const {
  return {keys_.data() + offset_[row], length_[row]};
}

void Index::storeKey(std::uint32_t row, const RowAccessor& values) {
  scratch_.clear();
  key_.appendKey(values, scratch_);
  if (row >= offset_.size()) {
    offset_.resize(row + 1, 0);
    length_.resize(row + 1, 0);
  }
  // A key that keeps its length is overwritten in place; others go to the end.
  if (length_[row] == scratch_.size() && !scratch_.empty()) {
    std::memcpy(keys_.data() + offset_[row], scratch_.data(), scratch_.size());
    return;
  }
  offset_[row] = keys_.size();
  length_[row] = static_cast<std::uint32_t>(scratch_.size());
  keys_.append(scratch_);
}

// Key order, equal keys by row number (insertion order) in both directions.
bool Index::before(std::uint32_t a, std::uint32_t b) const {
  const std::string_view x = keyOf(a), y = keyOf(b);
  const std::size_t n = std::min(x.size(), y.size());
  int c = n ? std::memcmp(x.data(), y.data(), n) : 0;
  if (c == 0) c = x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
  if (c == 0) return a < b;
  return descending_ ? c > 0 : c < 0;
}

void Index::build(RowSource& rows) {
  const std::size_t n = rows.rowCount();
  if (n > 0xFFFFFFFFu) throw Error(ErrorKind::kFormatLimit, "Demasiadas filas para un índice");
  keys_.clear();
  offset_.assign(n, 0);
  length_.assign(n, 0);
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto r = static_cast<std::uint32_t>(i);
    storeKey(r, rows.row(i));
    order_[i] = r;
  }
  std::sort(order_.begin(), order_.end(),
            [this](std::uint32_t a, std::uint32_t b) { return before(a, b); });
}

std::size_t Index::positionOf(std::uint32_t row) const {
  if (row >= offset_.size()) return npos;
  const auto it =
      std::lower_bound(order_.begin(), order_.end(), row,
                       [this](std::uint32_t a, std::uint32_t b) { return before(a, b); });
  return it != order_.end() && *it == row ? static_cast<std::size_t>(it - order_.begin()) : npos;
}

std::size_t Index::seek(const Value& key) const {
  std::string want;
  Expression::appendKey(key, key_.type(), want);
  const bool prefix = key_.type() == 'C';
  // The keys' first want.size() bytes run monotonically through order_;
  // find the first row where they reach `want`.
  const auto cmp = [&](std::uint32_t row) {
    std::string_view k = keyOf(row);
    if (prefix && k.size() > want.size()) k = k.substr(0, want.size());
    const std::size_t n = std::min(k.size(), want.size());
    int c = n ? std::memcmp(k.data(), want.data(), n) : 0;
    if (c == 0) c = k.size() < want.size() ? -1 : k.size() > want.size() ? 1 : 0;
    return c;
  };
  const auto it = std::partition_point(order_.begin(), order_.end(), [&](std::uint32_t row) {
    const int c = cmp(row);
    return descending_ ? c > 0 : c < 0;
  });
  if (it == order_.end() || cmp(*it) != 0) return npos;
  return static_cast<std::size_t>(it - order_.begin());
}

std::size_t Index::insertionPoint(std::uint32_t row) const {
  return static_cast<std::size_t>(
      std::upper_bound(order_.begin(), order_.end(), row,
                       [this](std::uint32_t a, std::uint32_t b) { return before(a, b); }) -
      order_.begin());
}

void Index::insert(std::uint32_t row, const RowAccessor& values) {
  if (row < offset_.size() && positionOf(row) != npos) {
    return update(row, values);
  }
  storeKey(row, values);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(insertionPoint(row)), row);
}

void Index::update(std::uint32_t row, const RowAccessor& values) {
  const std::size_t pos = positionOf(row);
  if (pos == npos) return insert(row, values);
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(pos));
  storeKey(row, values);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(insertionPoint(row)), row);
}

}  // namespace kex::table
