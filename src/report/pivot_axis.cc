/*
 * Turns the item combinations of a pivot axis into its ordered lines. rankItems first gives each
 * cache item its place within its field; layOutAxis then sorts the leaves, which hold one item
 * index per axis field, by those ranks and has AxisBuilder walk them once, adding subtotal, blank
 * and grand total lines where groups end. Ranks are looked up by field number, so they must come
 * from the same field list that the axis refers to.
 */
#include "report/pivot_axis.h"

#include <algorithm>

#include "base/latin1.h"

namespace kex::report {

namespace {

using Kind = SourceCell::Kind;
using Items = std::vector<std::uint32_t>;

int kindOrder(Kind k) {
  switch (k) {
    case Kind::kNumber:
    case Kind::kDate:
    case Kind::kDateTime:
      return 0;
    case Kind::kText:
      return 1;
    case Kind::kLogical:
      return 2;
    case Kind::kEmpty:
      break;
  }
  return 3;
}

// Numbers and dates come first and compare by value together, then texts, then false before true,
// then empties. Texts compare by their uppercase form, and the raw text breaks ties: "Ana" goes
// before "ana".
bool itemBefore(const CacheItem& a, const CacheItem& b) {
  const int ka = kindOrder(a.kind), kb = kindOrder(b.kind);
  if (ka != kb) return ka < kb;
  if (ka == 0) return a.number < b.number;
  if (ka == 1) {
    const std::string ua = upper(a.text), ub = upper(b.text);
    return ua != ub ? ua < ub : a.text < b.text;
  }
  if (ka == 2) return !a.logical && b.logical;
  return false;
}

std::vector<std::uint32_t> ranksOf(const std::vector<CacheItem>& items) {
  std::vector<std::uint32_t> order(items.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return itemBefore(items[a], items[b]);
  });
  std::vector<std::uint32_t> rank(items.size());
  // Inverts the order into a place per item: the numbers 30, 10, 20 give order 1, 2, 0 and rank 2,
  // 0, 1.
  for (std::uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
  return rank;
}

void sortLeaves(std::vector<Items>& leaves, const std::vector<AxisField>& axis,
                const ItemRanks& ranks) {
  std::sort(leaves.begin(), leaves.end(), [&](const Items& a, const Items& b) {
    for (std::size_t l = 0; l < axis.size(); ++l) {
      const auto& rank = ranks[static_cast<std::size_t>(axis[l].field)];
      const std::uint32_t ra = rank[a[l]], rb = rank[b[l]];
      // Reversing the ranks reverses the kinds as well, so empties lead a descending field.
      if (ra != rb) return axis[l].descending ? ra > rb : ra < rb;
    }
    return false;
  });
}

// Builds the lines of a sorted axis: after the last line under an item of
// a field come that item's subtotal and blank line, then its page break.
class AxisBuilder {
 public:
  AxisBuilder(const std::vector<AxisField>& axis, const AxisTotals& totals)
      : axis_(axis), totals_(totals), n_(static_cast<int>(axis.size())) {}

  std::vector<AxisEntry> build(const std::vector<Items>& leaves) {
    const Items* previous = nullptr;
    for (const Items& leaf : leaves) {
      int shared = 0;
      if (previous) {
        while (shared < n_ && (*previous)[shared] == leaf[shared]) ++shared;
        // Groups of the previous leaf end before the new line goes in. From (0,0) to (0,1) shared
        // is 1 and only level 1 closes; from (0,1) to (1,0) it is 0 and levels 1 and 0 close.
        closeLevelsFrom(*previous, shared);
      }
      out_.push_back({AxisEntry::Type::kItem, n_ - 1, leaf, shared, false});
      previous = &leaf;
    }
    if (previous) closeLevelsFrom(*previous, 0);
    if (totals_.grand && !leaves.empty())
      out_.push_back({AxisEntry::Type::kGrand, 0, {}, 0, false});
    return std::move(out_);
  }

 private:
  // The item of each level from the innermost to `first` ends.
  void closeLevelsFrom(const Items& leaf, int first) {
    for (int l = n_ - 1; l >= first; --l) close(leaf, l);
  }

  void close(const Items& leaf, int level) {
    const AxisField& a = axis_[static_cast<std::size_t>(level)];
    const Items outer(leaf.begin(), leaf.begin() + level + 1);
    // The innermost level gets no subtotal, as it would only repeat the item line above it.
    if (level + 1 < n_ && a.subtotals) {
      out_.push_back({AxisEntry::Type::kSubtotal, level, outer, level, false});
    }
    if (totals_.row_axis && totals_.blank_lines && totals_.blank_lines->count(a.field)) {
      out_.push_back({AxisEntry::Type::kBlank, level, outer, level, false});
    }
    if (totals_.row_axis && a.page_break && !out_.empty()) out_.back().break_after = true;
  }

  const std::vector<AxisField>& axis_;
  const AxisTotals& totals_;
  const int n_;
  std::vector<AxisEntry> out_;
};

}  // namespace

// Agrees with the length of the item list AxisBuilder stores in a line: a subtotal at level 0 has
// one item, a grand total none.
int AxisEntry::levels(int fields) const {
  switch (type) {
    case Type::kItem:
      return fields;
    case Type::kSubtotal:
    case Type::kBlank:
      return level + 1;
    case Type::kGrand:
      break;
  }
  return 0;
}

ItemRanks rankItems(const std::vector<CacheField>& fields) {
  ItemRanks ranks;
  ranks.reserve(fields.size());
  for (const CacheField& f : fields) ranks.push_back(ranksOf(f.items));
  return ranks;
}

std::vector<AxisEntry> layOutAxis(const std::vector<AxisField>& axis, std::vector<Items> leaves,
                                  const ItemRanks& ranks, const AxisTotals& totals) {
  if (axis.empty()) {  // no field on this axis: one line of the whole data
    if (leaves.empty()) return {};
    return {{AxisEntry::Type::kItem, 0, {}, 0, false}};
  }
  sortLeaves(leaves, axis, ranks);
  return AxisBuilder(axis, totals).build(leaves);
}

}  // namespace kex::report
