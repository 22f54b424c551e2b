#include "table/index.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "table/table_messages.h"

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
  if (n > 0xFFFFFFFFu) throw Error(ErrorKind::kFormatLimit, msg::tooManyIndexRows());
  keys_.clear();
  offset_.assign(n, 0);
  length_.assign(n, 0);
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto r = static_cast<std::uint32_t>(i);
    storeKey(r, rows.row(i));
    order_[i] = r;
  }
  std::vector<Item> items(n);
  for (std::size_t i = 0; i < n; ++i) items[i].row = static_cast<std::uint32_t>(i);
  sortRange(items.data(), items.data() + n, 0);
  for (std::size_t i = 0; i < n; ++i) order_[i] = items[i].row;
}

// Most significant bytes first: the items are ordered by 8 key bytes at a
// time held in a word beside the row number, so that the sort compares
// integers and touches the keys once per level rather than at every
// comparison. Runs that tie go one level deeper. The order is before()'s.
void Index::sortRange(Item* first, Item* last, std::size_t at) {
  bool longer = false;
  for (Item* it = first; it != last; ++it) {
    const std::string_view k = keyOf(it->row);
    unsigned char b[8] = {};
    if (k.size() > at) std::memcpy(b, k.data() + at, std::min<std::size_t>(8, k.size() - at));
    std::uint64_t w = 0;
    for (unsigned char c : b) w = w << 8 | c;
    it->word = descending_ ? ~w : w;
    longer = longer || k.size() > at + 8;
  }
  const auto by_word = [](const Item& a, const Item& b) {
    return a.word < b.word || (a.word == b.word && a.row < b.row);
  };
  std::sort(first, last, by_word);
  for (Item* run = first; run != last;) {
    Item* end = run + 1;
    while (end != last && end->word == run->word) ++end;
    if (end - run > 1) {
      if (longer) {
        sortRange(run, end, at + 8);
      } else {
        // Every key ends here and the bytes are alike up to the padding: the
        // shorter key comes first (last when descending), then the row.
        std::sort(run, end, [this](const Item& a, const Item& b) { return before(a.row, b.row); });
      }
    }
    run = end;
  }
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

Index::Stored Index::stored() const {
  Stored out;
  out.lengths = length_;
  out.order = order_;
  for (std::size_t r = 0; r < offset_.size(); ++r)
    out.keys.append(keyOf(static_cast<std::uint32_t>(r)));
  return out;
}

void Index::restore(Stored stored) {
  const std::size_t n = stored.lengths.size();
  std::size_t total = 0;
  for (const std::uint32_t len : stored.lengths) total += len;
  std::vector<bool> seen(n, false);
  bool fits = total == stored.keys.size() && stored.order.size() == n;
  for (std::size_t i = 0; fits && i < n; ++i) {
    const std::uint32_t r = stored.order[i];
    fits = r < n && !seen[r];
    if (fits) seen[r] = true;
  }
  if (!fits) throw Error(ErrorKind::kIo, msg::damagedIndex());
  offset_.resize(n);
  std::uint64_t at = 0;
  for (std::size_t r = 0; r < n; ++r) {
    offset_[r] = at;
    at += stored.lengths[r];
  }
  keys_ = std::move(stored.keys);
  length_ = std::move(stored.lengths);
  order_ = std::move(stored.order);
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
