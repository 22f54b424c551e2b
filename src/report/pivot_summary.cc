/*
 * Accumulates source rows into running summaries for the cells of a pivot table, totals included,
 * and turns a summary into the figure a function code asks for. SummaryGrid::add resolves a row's
 * items to the list of summaries it counts in; later rows with the same items reuse that list
 * through leaves_ as the key. Summary::add updates the state behind all the functions at once, so
 * result can answer for any code without going back to the rows. cellsOf and find build their keys
 * separately and must keep the same word order.
 */
#include "report/pivot_summary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "report/pivot_declarations.h"

namespace kex::report {

namespace {

using Kind = SourceCell::Kind;

// The captions hold accented letters as single Latin-1 bytes, not UTF-8.
constexpr SummaryFunction kFunctions[] = {
    {kSum, "sum", "Suma de "},
    {kAverage, "average", "Promedio de "},
    {kCount, "count", "Cuenta de "},
    {kMax, "max", "M\xE1x. de "},
    {kMin, "min", "M\xEDn. de "},
    {kCountNumbers, "countNums", "Contar n\xFAmeros de "},
    {kProduct, "product", "Producto de "},
    {kStdDev, "stdDev", "DesvEst de "},
    {kStdDevP, "stdDevp", "DesvEstP de "},
    {kVar, "var", "Var de "},
    {kVarP, "varp", "VarP de "},
};

// Keys are item numbers as raw 4-byte words, so that a prefix of a key is
// the key of the outer levels.
void appendKey(std::string& key, std::uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  key.append(b, 4);
}

// The level count keeps row and column parts apart: row item 7 alone gives 1,7,0, column item 7
// alone gives 0,1,7.
void appendKey(std::string& key, const std::vector<std::uint32_t>& items, int levels) {
  appendKey(key, static_cast<std::uint32_t>(levels));
  for (int i = 0; i < levels; ++i) appendKey(key, items[static_cast<std::size_t>(i)]);
}

std::vector<std::uint32_t> decodeKey(const std::string& key) {
  std::vector<std::uint32_t> out(key.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), key.data(), out.size() * 4);
  return out;
}

}  // namespace

const SummaryFunction* summaryFunction(int code) {
  for (const SummaryFunction& f : kFunctions) {
    if (f.code == code) return &f;
  }
  // PivotTable::dataCaption dereferences the result unchecked, relying on declare to store only
  // codes found here.
  return nullptr;
}

void Summary::add(const SourceCell& c) {
  if (c.kind == Kind::kEmpty) return;
  ++count;
  // Other non-empty kinds, such as text, raise count but leave the numeric state alone.
  if (c.kind != Kind::kNumber && c.kind != Kind::kDate && c.kind != Kind::kDateTime) return;
  const double v = c.number;
  if (numbers == 0) {
    // The first number replaces the initial zeros, which would otherwise win as minimum of
    // positive values or maximum of negative ones.
    min = max = v;
  } else {
    min = std::min(min, v);
    max = std::max(max, v);
  }
  ++numbers;
  sum += v;
  product *= v;
  // Welford's running mean and squared deviations, for the variances.
  const double delta = v - mean;
  mean += delta / static_cast<double>(numbers);
  // Multiplies the distance to the old mean by the distance to the new one, so mean must be
  // updated in between. For 2 then 4: delta 2, mean 3, m2 2, giving kVar 2 and kVarP 1.
  m2 += delta * (v - mean);
}

std::optional<double> Summary::result(int code) const {
  const auto n = static_cast<double>(numbers);
  switch (code) {
    case kSum:
      return sum;
    case kCount:
      return static_cast<double>(count);
    case kCountNumbers:
      return n;
    case kAverage:
      if (numbers == 0) return std::nullopt;
      return sum / n;
    case kMax:
      return numbers ? max : 0;
    case kMin:
      return numbers ? min : 0;
    case kProduct:
      return numbers ? product : 0;
    case kStdDev:
    case kVar:
      // The sample forms divide by n - 1, which is zero for a single number.
      if (numbers < 2) return std::nullopt;
      return code == kVar ? m2 / (n - 1) : std::sqrt(m2 / (n - 1));
    case kStdDevP:
    case kVarP:
      if (numbers < 1) return std::nullopt;
      return code == kVarP ? m2 / n : std::sqrt(m2 / n);
  }
  // A code outside the cases yields the sum.
  return sum;
}

SummaryGrid::SummaryGrid(std::vector<int> data_columns) : data_columns_(std::move(data_columns)) {}

void SummaryGrid::add(const std::vector<std::uint32_t>& row_items,
                      const std::vector<std::uint32_t>& column_items,
                      const std::vector<SourceCell>& cells) {
  leaves_.clear();
  for (std::uint32_t item : row_items) appendKey(leaves_, item);
  for (std::uint32_t item : column_items) appendKey(leaves_, item);
  auto [cells_of_row, added] = cells_of_leaves_.try_emplace(leaves_);
  if (added) cells_of_row->second = cellsOf(row_items.size(), column_items.size());
  for (std::vector<Summary>* cell : cells_of_row->second) {
    for (std::size_t k = 0; k < data_columns_.size(); ++k) {
      (*cell)[k].add(cells[static_cast<std::size_t>(data_columns_[k])]);
    }
  }
}

// The row counts in every cell it lies in: each prefix of its row items
// with each prefix of its column items.
std::vector<std::vector<Summary>*> SummaryGrid::cellsOf(std::size_t row_levels,
                                                        std::size_t column_levels) {
  // Both views point into leaves_, which must stay unchanged until the loops end.
  const std::string_view row_leaf(leaves_.data(), row_levels * 4);
  const std::string_view column_leaf(leaves_.data() + row_levels * 4, column_levels * 4);
  row_leaves_.emplace(row_leaf);
  column_leaves_.emplace(column_leaf);
  // Without data fields one summary is still kept, so find returns non-null for a cell that has
  // rows.
  const std::size_t per_cell = std::max<std::size_t>(data_columns_.size(), 1);
  std::vector<std::vector<Summary>*> cells;
  std::string key;
  // Both bounds are inclusive, level 0 being the total: two row items and one column item give 3 x
  // 2 = 6 cells.
  for (std::size_t lr = 0; lr <= row_levels; ++lr) {
    for (std::size_t lc = 0; lc <= column_levels; ++lc) {
      key.clear();
      appendKey(key, static_cast<std::uint32_t>(lr));
      key.append(row_leaf.substr(0, lr * 4));
      appendKey(key, static_cast<std::uint32_t>(lc));
      key.append(column_leaf.substr(0, lc * 4));
      auto [it, added] = summaries_.try_emplace(key);
      if (added) it->second.resize(per_cell);
      cells.push_back(&it->second);
    }
  }
  return cells;
}

const Summary* SummaryGrid::find(const std::vector<std::uint32_t>& row_items, int row_levels,
                                 const std::vector<std::uint32_t>& column_items,
                                 int column_levels) const {
  std::string key;
  // Reads only the first row_levels items, so the vector must hold at least that many.
  appendKey(key, row_items, row_levels);
  appendKey(key, column_items, column_levels);
  auto it = summaries_.find(key);
  return it == summaries_.end() ? nullptr : it->second.data();
}

std::vector<std::vector<std::uint32_t>> SummaryGrid::decoded(
    const std::unordered_set<std::string>& keys) {
  std::vector<std::vector<std::uint32_t>> out;
  for (const std::string& k : keys) out.push_back(decodeKey(k));
  return out;
}

}  // namespace kex::report
