#include "report/pivot_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/latin1.h"
#include "report/cell_reference.h"
#include "report/package_writer.h"

namespace kex::report {

using namespace kex::literals;

namespace {

using Kind = SourceCell::Kind;

// The application's function codes, their names in the file format
// (ST_DataConsolidateFunction) and the caption prefix of a data field.
struct Function {
  int code;
  const char* name;
  const char* prefix;
};
constexpr Function kFunctions[] = {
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

const Function* functionOf(int code) {
  for (const Function& f : kFunctions) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

void appendKey(std::string& key, std::uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  key.append(b, 4);
}

std::vector<std::uint32_t> decodeKey(const std::string& key) {
  std::vector<std::uint32_t> out(key.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), key.data(), out.size() * 4);
  return out;
}

// The order of items in a field: numbers and dates ascending, then texts
// without regard to case, then logical values, blanks last.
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

CellStyle plain() { return CellStyle{}; }

}  // namespace

void Summary::add(const SourceCell& c) {
  if (c.kind == Kind::kEmpty) return;
  ++count;
  if (c.kind != Kind::kNumber && c.kind != Kind::kDate && c.kind != Kind::kDateTime) return;
  const double v = c.number;
  if (numbers == 0) {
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
      if (numbers < 2) return std::nullopt;
      return code == kVar ? m2 / (n - 1) : std::sqrt(m2 / (n - 1));
    case kStdDevP:
    case kVarP:
      if (numbers < 1) return std::nullopt;
      return code == kVarP ? m2 / n : std::sqrt(m2 / n);
  }
  return sum;
}

PivotTable::PivotTable(const PivotDeclaration& declaration,
                       const std::vector<SourceColumn>& columns)
    : declaration_(declaration), columns_source_(columns) {
  switch (declaration.grand_totals) {
    case kNoGrandTotals:
      row_grand_ = column_grand_ = false;
      break;
    case kColumnGrandTotals:
      row_grand_ = false;
      break;
    case kRowGrandTotals:
      column_grand_ = false;
      break;
    default:  // kBothGrandTotals, and any other value: the application's default
      break;
  }
  for (const FieldDeclaration& f : declaration.fields) declare(f);
}

int PivotTable::fieldOf(const std::string& name) const {
  const std::string_view n = trim(name);
  for (std::size_t i = 0; i < columns_source_.size(); ++i) {
    if (equalsNoCase(columns_source_[i].heading, n)) return static_cast<int>(i);
  }
  return -1;
}

void PivotTable::placeOnAxis(std::vector<AxisField>& axis, int field) {
  // A field is on one axis at a time: a new orientation moves it.
  for (auto* a : {&rows_, &columns_, &pages_}) {
    a->erase(
        std::remove_if(a->begin(), a->end(), [&](const AxisField& x) { return x.field == field; }),
        a->end());
  }
  AxisField a;
  a.field = field;
  axis.push_back(a);
}

void PivotTable::declare(const FieldDeclaration& f) {
  if (f.orientation == kFormatting) {
    formatting_.push_back(f);
    return;
  }
  const int field = fieldOf(f.field);
  if (field < 0) return;  // not a field of the table: passed over
  switch (f.orientation) {
    case kRowField:
      placeOnAxis(rows_, field);
      rows_.back().subtotals = f.subtotals;
      rows_.back().page_break = f.brk;
      break;
    case kColumnField:
      placeOnAxis(columns_, field);
      columns_.back().subtotals = f.subtotals;
      columns_.back().descending = f.kind == kDescendingSort;
      break;
    case kPageField:
      placeOnAxis(pages_, field);
      break;
    case kDataField: {
      DataField d;
      d.field = field;
      const int code = static_cast<int>(std::lround(f.value.number()));
      // A code the application does not have is refused: the sum stays.
      if (f.value.isNumber() && functionOf(code)) d.code = code;
      data_.push_back(std::move(d));
      break;
    }
    default:
      break;
  }
}

std::string PivotTable::dataCaption(std::size_t k) const {
  const DataField& d = data_[k];
  if (!d.caption.empty()) return d.caption;
  return std::string(functionOf(d.code)->prefix) + columns_source_[d.field].heading;
}

std::string PivotTable::fieldCaption(int field) const {
  auto it = captions_.find(field);
  return it != captions_.end() ? it->second : columns_source_[field].heading;
}

void PivotTable::applyFormatting() {
  for (const FieldDeclaration& f : formatting_) {
    const bool whole_data = equalsNoCase(trim(f.field), "data");
    // A data field by its caption ("Suma de IMPORTE"), else a source field.
    int data_index = -1;
    for (std::size_t k = 0; k < data_.size(); ++k) {
      if (equalsNoCase(dataCaption(k), trim(f.field))) data_index = static_cast<int>(k);
    }
    const int field = fieldOf(f.field);
    switch (f.kind) {
      case kCaptionKind:
        if (data_index >= 0) {
          data_[static_cast<std::size_t>(data_index)].caption = f.value.text();
        } else if (field >= 0) {
          captions_[field] = f.value.text();
        }
        break;
      case kItemCaptionKind:
        if (field >= 0) item_captions_[field][upper(trim(f.item.text()))] = f.value.text();
        break;
      case kItemHiddenKind:
        if (field >= 0) hidden_items_[field].insert(upper(trim(f.item.text())));
        break;
      case kFieldHiddenKind:
        if (field >= 0) hidden_fields_.insert(field);
        break;
      case kBlankLineKind:
        if (field >= 0 && f.brk) blank_lines_.insert(field);
        break;
      case kNumberFormatKind: {
        const std::string format = f.value.text();
        const int scope = static_cast<int>(std::lround(f.item.number()));
        for (std::size_t k = 0; k < data_.size(); ++k) {
          const bool selected = whole_data || static_cast<int>(k) == data_index ||
                                (data_index < 0 && data_[k].field == field);
          if (selected && scope != kFormatLabels) data_[k].number_format = format;
        }
        if (!whole_data && data_index < 0 && field >= 0 && scope != kFormatData) {
          label_formats_[field] = format;
        }
        break;
      }
      default:  // alignment: the field is selected, nothing is applied
        break;
    }
  }
  // An item caption or hidden item only for items that exist: checked as
  // the items are seen (itemText, hiddenItem).
}

void PivotTable::bind(const std::vector<CacheField>& fields) {
  fields_ = &fields;
  applyFormatting();
}

void PivotTable::markListed(std::vector<bool>& listed) const {
  for (const auto* axis : {&rows_, &columns_, &pages_}) {
    for (const AxisField& a : *axis) listed[static_cast<std::size_t>(a.field)] = true;
  }
}

bool PivotTable::hiddenItem(int field, std::uint32_t item) {
  auto names = hidden_items_.find(field);
  if (names == hidden_items_.end()) return false;
  std::vector<std::int8_t>& state = hidden_state_[field];
  if (item >= state.size()) state.resize(item + 1, -1);
  if (state[item] < 0) {
    const std::string label = upper((*fields_)[field].items[item].label());
    state[item] = names->second.count(label) ? 1 : 0;
  }
  return state[item] == 1;
}

void PivotTable::add(const std::vector<SourceCell>& cells,
                     const std::vector<std::uint32_t>& items) {
  // Hidden items leave the table and its totals.
  for (const auto* axis : {&rows_, &columns_, &pages_}) {
    for (const AxisField& a : *axis) {
      if (hiddenItem(a.field, items[static_cast<std::size_t>(a.field)])) return;
    }
  }
  const std::size_t R = rows_.size(), C = columns_.size();
  std::string leaf;
  for (const AxisField& a : rows_) appendKey(leaf, items[static_cast<std::size_t>(a.field)]);
  row_leaves_.insert(leaf);
  std::string cleaf;
  for (const AxisField& a : columns_) appendKey(cleaf, items[static_cast<std::size_t>(a.field)]);
  column_leaves_.insert(cleaf);
  const std::size_t d = std::max<std::size_t>(data_.size(), 1);
  std::string key;
  for (std::size_t lr = 0; lr <= R; ++lr) {
    for (std::size_t lc = 0; lc <= C; ++lc) {
      key.clear();
      appendKey(key, static_cast<std::uint32_t>(lr));
      key.append(leaf, 0, lr * 4);
      appendKey(key, static_cast<std::uint32_t>(lc));
      key.append(cleaf, 0, lc * 4);
      auto [it, added] = summaries_.try_emplace(key);
      if (added) it->second.resize(d);
      for (std::size_t k = 0; k < data_.size(); ++k) {
        it->second[k].add(cells[static_cast<std::size_t>(data_[k].field)]);
      }
    }
  }
}

std::vector<PivotTable::Entry> PivotTable::buildAxis(
    const std::vector<AxisField>& axis, const std::unordered_set<std::string>& leaf_keys,
    bool grand, bool row_axis) const {
  std::vector<std::vector<std::uint32_t>> leaves;
  for (const std::string& k : leaf_keys) leaves.push_back(decodeKey(k));
  const std::size_t n = axis.size();
  std::sort(leaves.begin(), leaves.end(), [&](const auto& a, const auto& b) {
    for (std::size_t l = 0; l < n; ++l) {
      const auto& rank = rank_[static_cast<std::size_t>(axis[l].field)];
      const std::uint32_t ra = rank[a[l]], rb = rank[b[l]];
      if (ra != rb) return axis[l].descending ? ra > rb : ra < rb;
    }
    return false;
  });
  std::vector<Entry> out;
  if (n == 0) {  // no field on this axis: one line of the whole data
    if (!leaves.empty()) out.push_back({Entry::Type::kItem, 0, {}, 0, false});
    return out;
  }
  auto close = [&](const std::vector<std::uint32_t>& p, int level) {
    const AxisField& a = axis[static_cast<std::size_t>(level)];
    if (level + 1 < static_cast<int>(n) && a.subtotals) {
      out.push_back({Entry::Type::kSubtotal, level,
                     std::vector<std::uint32_t>(p.begin(), p.begin() + level + 1), level, false});
    }
    if (row_axis && blank_lines_.count(a.field)) {
      out.push_back({Entry::Type::kBlank, level,
                     std::vector<std::uint32_t>(p.begin(), p.begin() + level + 1), level, false});
    }
    if (row_axis && a.page_break && !out.empty()) out.back().break_after = true;
  };
  const std::vector<std::uint32_t>* previous = nullptr;
  for (const auto& leaf : leaves) {
    int shared = 0;
    if (previous) {
      while (shared < static_cast<int>(n) && (*previous)[shared] == leaf[shared]) ++shared;
      for (int l = static_cast<int>(n) - 1; l >= shared; --l) close(*previous, l);
    }
    out.push_back({Entry::Type::kItem, static_cast<int>(n) - 1, leaf, shared, false});
    previous = &leaf;
  }
  if (previous) {
    for (int l = static_cast<int>(n) - 1; l >= 0; --l) close(*previous, l);
  }
  if (grand && !leaves.empty()) out.push_back({Entry::Type::kGrand, 0, {}, 0, false});
  return out;
}

void PivotTable::arrange() {
  rank_.assign(fields_->size(), {});
  for (std::size_t f = 0; f < fields_->size(); ++f) {
    const auto& items = (*fields_)[f].items;
    std::vector<std::uint32_t> order(items.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return itemBefore(items[a], items[b]);
    });
    rank_[f].resize(items.size());
    for (std::uint32_t r = 0; r < order.size(); ++r) rank_[f][order[r]] = r;
  }
  row_entries_ = buildAxis(rows_, row_leaves_, column_grand_, true);
  column_entries_ = buildAxis(columns_, column_leaves_, row_grand_ && !columns_.empty(), false);
}

int PivotTable::lengthOf(const Entry& e, int fields) const {
  switch (e.type) {
    case Entry::Type::kItem:
      return fields;
    case Entry::Type::kSubtotal:
      return e.level + 1;
    default:
      return 0;
  }
}

const Summary* PivotTable::summary(const Entry& row, const Entry& column) const {
  std::string key;
  const int lr = lengthOf(row, static_cast<int>(rows_.size()));
  const int lc = lengthOf(column, static_cast<int>(columns_.size()));
  appendKey(key, static_cast<std::uint32_t>(lr));
  for (int i = 0; i < lr; ++i) appendKey(key, row.items[static_cast<std::size_t>(i)]);
  appendKey(key, static_cast<std::uint32_t>(lc));
  for (int i = 0; i < lc; ++i) appendKey(key, column.items[static_cast<std::size_t>(i)]);
  auto it = summaries_.find(key);
  return it == summaries_.end() ? nullptr : it->second.data();
}

std::string PivotTable::itemText(int field, std::uint32_t item) const {
  const CacheItem& i = (*fields_)[static_cast<std::size_t>(field)].items[item];
  auto captions = item_captions_.find(field);
  if (captions != item_captions_.end()) {
    auto c = captions->second.find(upper(i.label()));
    if (c != captions->second.end()) return c->second;
  }
  return i.label();
}

void PivotTable::writeLabel(Workbook& book, WorksheetPart& sheet, int row, int column, int field,
                            std::uint32_t item) {
  const CacheItem& i = (*fields_)[static_cast<std::size_t>(field)].items[item];
  CellStyle s = plain();
  s.align = HorizontalAlign::kLeft;
  auto format = label_formats_.find(field);
  const bool captioned =
      item_captions_.count(field) && item_captions_[field].count(upper(i.label()));
  if (!captioned &&
      (i.kind == Kind::kNumber || i.kind == Kind::kDate || i.kind == Kind::kDateTime)) {
    s.number_format = format != label_formats_.end() ? format->second
                      : i.kind == Kind::kNumber      ? columns_source_[field].number_format
                      : i.kind == Kind::kDate        ? "dd/mm/yyyy"
                                                     : "dd/mm/yyyy hh:mm:ss";
    sheet.putNumber(row, column, i.number, book.style(s));
    return;
  }
  sheet.putText(row, column, itemText(field, item), book.style(s));
}

PivotPlacement PivotTable::render(Workbook& book, WorksheetPart& sheet, int top) {
  PivotPlacement p;
  p.page_top = top;
  const int text = book.style(plain());
  // Page fields above the table, each showing all its items.
  int r = top;
  for (const AxisField& a : pages_) {
    sheet.putText(r, 1, fieldCaption(a.field), text);
    sheet.putText(r, 2, "(Todas)", text);
    ++r;
  }
  if (!pages_.empty()) ++r;
  p.top = r;
  const int R = static_cast<int>(rows_.size()), C = static_cast<int>(columns_.size());
  const int D = static_cast<int>(data_.size());
  const int per = std::max(D, 1);
  const int HC = C + (D >= 2 ? 1 : 0);
  const int L = std::max(R, 1);
  const int H = HC > 0 ? 1 + HC : 1;
  p.label_row = p.top;
  p.first_data_row = p.top + H;
  p.first_data_col = L + 1;
  const int value_columns = static_cast<int>(column_entries_.size()) * per;
  p.last_col = L + std::max(value_columns, 1);
  p.last_row = p.first_data_row + static_cast<int>(row_entries_.size()) - 1;
  if (row_entries_.empty()) p.last_row = p.first_data_row;
  // With a column field the label row shows white text without a fill; the
  // row two above the data (the column items) is left-aligned.
  CellStyle white = plain();
  white.font.color = kWhite;
  const int label_style = C > 0 ? book.style(white) : text;
  CellStyle left = plain();
  left.align = HorizontalAlign::kLeft;
  const int left_style = book.style(left);
  auto styleAt = [&](int row, int column) {
    if (row == p.label_row) return label_style;
    if (p.first_data_row > p.label_row + 1 && row == p.first_data_row - 2 &&
        column >= p.first_data_col) {
      return left_style;
    }
    return text;
  };

  // The header: the data label, the column fields' buttons, their items.
  if (HC > 0) {
    if (D == 1) sheet.putText(p.top, 1, dataCaption(0), label_style);
    for (int j = 0; j < C; ++j) {
      sheet.putText(p.top, L + 1 + j, fieldCaption(columns_[j].field), label_style);
    }
    if (D >= 2) sheet.putText(p.top, L + 1 + C, "Datos", label_style);
    for (int i = 0; i < R; ++i) {
      sheet.putText(p.top + HC, 1 + i, fieldCaption(rows_[i].field), styleAt(p.top + HC, 1 + i));
    }
  } else {
    for (int i = 0; i < R; ++i) sheet.putText(p.top, 1 + i, fieldCaption(rows_[i].field), text);
    if (D == 1) sheet.putText(p.top, L + 1, dataCaption(0), text);
  }
  int column = L + 1;
  const Entry* previous = nullptr;
  for (const Entry& e : column_entries_) {
    for (int k = 0; k < per; ++k, ++column) {
      if (HC == 0) continue;
      if (k == 0) {
        if (e.type == Entry::Type::kItem) {
          for (int j = (previous && previous->type == Entry::Type::kItem) ? e.repeat : 0; j < C;
               ++j) {
            writeLabel(book, sheet, p.top + 1 + j, column, columns_[j].field, e.items[j]);
          }
        } else if (e.type == Entry::Type::kSubtotal) {
          sheet.putText(p.top + 1 + e.level, column,
                        "Total " + itemText(columns_[e.level].field, e.items[e.level]),
                        styleAt(p.top + 1 + e.level, column));
        } else if (e.type == Entry::Type::kGrand && D < 2) {
          sheet.putText(p.top + 1, column, "Total general", styleAt(p.top + 1, column));
        }
      }
      if (D >= 2) {
        const std::string caption = dataCaption(static_cast<std::size_t>(k));
        if (e.type == Entry::Type::kGrand) {
          sheet.putText(p.top + 1, column, "Total " + caption, styleAt(p.top + 1, column));
        } else {
          sheet.putText(p.top + 1 + C, column, caption, styleAt(p.top + 1 + C, column));
        }
      }
    }
    previous = &e;
  }

  // The body.
  std::vector<int> value_styles;
  for (int k = 0; k < per; ++k) {
    CellStyle s = plain();
    s.align = HorizontalAlign::kRight;
    if (k < D) s.number_format = data_[static_cast<std::size_t>(k)].number_format;
    value_styles.push_back(book.style(s));
  }
  int row = p.first_data_row;
  for (const Entry& e : row_entries_) {
    switch (e.type) {
      case Entry::Type::kItem:
        if (R == 0) {
          sheet.putText(row, 1, "Total", text);
        }
        for (int l = e.repeat; l < R; ++l)
          writeLabel(book, sheet, row, 1 + l, rows_[l].field, e.items[l]);
        break;
      case Entry::Type::kSubtotal:
        sheet.putText(row, 1 + e.level, "Total " + itemText(rows_[e.level].field, e.items[e.level]),
                      text);
        break;
      case Entry::Type::kGrand:
        sheet.putText(row, 1, "Total general", text);
        break;
      case Entry::Type::kBlank:
        break;
    }
    if (e.type != Entry::Type::kBlank) {
      int c = L + 1;
      for (const Entry& ce : column_entries_) {
        const Summary* s = summary(e, ce);
        for (int k = 0; k < per; ++k, ++c) {
          if (!s || k >= D) continue;
          const auto v = s[k].result(data_[static_cast<std::size_t>(k)].code);
          if (v) sheet.putNumber(row, c, *v, value_styles[static_cast<std::size_t>(k)]);
        }
      }
    }
    if (e.break_after) sheet.addRowBreak(row);
    ++row;
  }

  // Hidden fields: the sheet columns of their labels or their data.
  hidden_columns_.clear();
  for (int f : hidden_fields_) {
    for (int l = 0; l < R; ++l) {
      if (rows_[l].field == f) hidden_columns_.push_back(1 + l);
    }
    for (int k = 0; k < D; ++k) {
      if (data_[static_cast<std::size_t>(k)].field != f) continue;
      for (std::size_t e = 0; e < column_entries_.size(); ++e) {
        hidden_columns_.push_back(L + 1 + static_cast<int>(e) * per + k);
      }
    }
  }
  return p;
}

std::string PivotTable::definitionXml(int cache_id, const PivotPlacement& p,
                                      StylesPart& styles) const {
  const int R = static_cast<int>(rows_.size()), C = static_cast<int>(columns_.size());
  const int D = static_cast<int>(data_.size());
  std::string out(ooxml::kXmlDeclaration);
  out += "<pivotTableDefinition xmlns=\"" + std::string(ooxml::kMain) + "\" name=\"";
  appendEscaped(out,
                declaration_.name.empty() ? std::string("TablaDin\xE1mica1") : declaration_.name);
  out += "\" cacheId=\"" + std::to_string(cache_id) +
         "\" applyNumberFormats=\"0\" applyBorderFormats=\"0\" applyFontFormats=\"0\" "
         "applyPatternFormats=\"0\" applyAlignmentFormats=\"0\" applyWidthHeightFormats=\"1\" "
         "dataCaption=\"Datos\" updatedVersion=\"3\" minRefreshableVersion=\"3\" "
         "createdVersion=\"3\" itemPrintTitles=\"1\" indent=\"0\" outline=\"0\" "
         "outlineData=\"0\" compact=\"0\" compactData=\"0\" multipleFieldFilters=\"0\"";
  if (declaration_.autoformat != kDefaultAutoFormat) {
    out += " useAutoFormatting=\"1\" autoFormatId=\"" +
           std::to_string(static_cast<long long>(declaration_.autoformat)) + "\"";
  }
  // The file format names the grand totals by what they total: those of
  // the rows are the row at the foot (the application's column grand
  // totals), those of the columns the column at the right.
  out += std::string(" rowGrandTotals=\"") + (column_grand_ ? "1" : "0") + "\" colGrandTotals=\"" +
         (row_grand_ ? "1" : "0") + "\">";
  out += "<location ref=\"" + rangeReference(p.top, 1, p.last_row, p.last_col) +
         "\" firstHeaderRow=\"1\" firstDataRow=\"" + std::to_string(p.first_data_row - p.top) +
         "\" firstDataCol=\"" + std::to_string(p.first_data_col - 1) + "\"";
  if (!pages_.empty()) {
    out += " rowPageCount=\"" + std::to_string(pages_.size()) + "\" colPageCount=\"1\"";
  }
  out += "/><pivotFields count=\"" + std::to_string(fields_->size()) + "\">";
  for (std::size_t f = 0; f < fields_->size(); ++f) {
    const int field = static_cast<int>(f);
    const AxisField* axis = nullptr;
    const char* axis_name = nullptr;
    for (const auto& [list, name] : {std::pair{&rows_, "axisRow"}, std::pair{&columns_, "axisCol"},
                                     std::pair{&pages_, "axisPage"}}) {
      for (const AxisField& a : *list) {
        if (a.field == field) {
          axis = &a;
          axis_name = name;
        }
      }
    }
    const bool is_data = std::any_of(data_.begin(), data_.end(),
                                     [&](const DataField& d) { return d.field == field; });
    out += "<pivotField";
    if (captions_.count(field)) {
      out += " name=\"";
      appendEscaped(out, captions_.at(field));
      out += "\"";
    }
    if (axis_name) out += std::string(" axis=\"") + axis_name + "\"";
    if (is_data) out += " dataField=\"1\"";
    out += " compact=\"0\" outline=\"0\" showAll=\"0\"";
    if (axis && axis->descending) out += " sortType=\"descending\"";
    if (axis && axis->page_break) out += " insertPageBreak=\"1\"";
    if (blank_lines_.count(field)) out += " insertBlankRow=\"1\"";
    const bool subtotal = axis && (axis->subtotals || axis_name == std::string("axisPage"));
    if (axis && !subtotal) out += " defaultSubtotal=\"0\"";
    if (!axis) {
      out += "/>";
      continue;
    }
    const auto& items = (*fields_)[f].items;
    std::vector<std::uint32_t> order(items.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[rank_[f][i]] = i;
    out += "><items count=\"" + std::to_string(items.size() + (subtotal ? 1 : 0)) + "\">";
    auto hidden = hidden_items_.find(field);
    auto captions = item_captions_.find(field);
    for (std::uint32_t i : order) {
      out += "<item x=\"" + std::to_string(i) + "\"";
      const std::string label = upper(items[i].label());
      if (hidden != hidden_items_.end() && hidden->second.count(label)) out += " h=\"1\"";
      if (captions != item_captions_.end() && captions->second.count(label)) {
        out += " n=\"";
        appendEscaped(out, captions->second.at(label));
        out += "\"";
      }
      out += "/>";
    }
    if (subtotal) out += "<item t=\"default\"/>";
    out += "</items></pivotField>";
  }
  out += "</pivotFields>";
  // The row and column items: for each line of the table the places of its
  // items among each field's items, as the application keeps them.
  auto items = [&](const char* element, const std::vector<Entry>& entries,
                   const std::vector<AxisField>& axis, int data_levels) {
    std::string s;
    int count = 0;
    for (const Entry& e : entries) {
      for (int k = 0; k < std::max(data_levels, 1); ++k) {
        ++count;
        s += "<i";
        if (e.type == Entry::Type::kSubtotal) s += " t=\"default\"";
        if (e.type == Entry::Type::kGrand) s += " t=\"grand\"";
        if (e.type == Entry::Type::kBlank) s += " t=\"blank\"";
        const int repeat = k > 0 ? static_cast<int>(axis.size()) : e.repeat;
        if (repeat > 0 && e.type != Entry::Type::kGrand)
          s += " r=\"" + std::to_string(repeat) + "\"";
        if (k > 0) s += " i=\"" + std::to_string(k) + "\"";
        s += ">";
        const int levels = e.type == Entry::Type::kGrand  ? 0
                           : e.type == Entry::Type::kItem ? static_cast<int>(axis.size())
                                                          : e.level + 1;
        bool any = false;
        for (int l = repeat; l < levels; ++l) {
          const std::uint32_t v = rank_[static_cast<std::size_t>(axis[l].field)][e.items[l]];
          s += v == 0 ? "<x/>" : "<x v=\"" + std::to_string(v) + "\"/>";
          any = true;
        }
        if (data_levels >= 2) {
          s += k == 0 ? "<x/>" : "<x v=\"" + std::to_string(k) + "\"/>";
          any = true;
        }
        if (!any) s += "<x/>";
        s += "</i>";
      }
    }
    return "<" + std::string(element) + " count=\"" + std::to_string(count) + "\">" + s + "</" +
           element + ">";
  };
  if (R > 0) {
    out += "<rowFields count=\"" + std::to_string(R) + "\">";
    for (const AxisField& a : rows_) out += "<field x=\"" + std::to_string(a.field) + "\"/>";
    out += "</rowFields>";
  }
  out += items("rowItems", row_entries_, rows_, 0);
  if (C > 0 || D >= 2) {
    out += "<colFields count=\"" + std::to_string(C + (D >= 2 ? 1 : 0)) + "\">";
    for (const AxisField& a : columns_) out += "<field x=\"" + std::to_string(a.field) + "\"/>";
    if (D >= 2) out += "<field x=\"-2\"/>";
    out += "</colFields>";
  }
  out += items("colItems", column_entries_, columns_, D >= 2 ? D : 0);
  if (!pages_.empty()) {
    out += "<pageFields count=\"" + std::to_string(pages_.size()) + "\">";
    for (const AxisField& a : pages_) {
      out += "<pageField fld=\"" + std::to_string(a.field) + "\" hier=\"-1\"/>";
    }
    out += "</pageFields>";
  }
  if (D > 0) {
    out += "<dataFields count=\"" + std::to_string(D) + "\">";
    for (std::size_t k = 0; k < data_.size(); ++k) {
      out += "<dataField name=\"";
      appendEscaped(out, dataCaption(k));
      out += "\" fld=\"" + std::to_string(data_[k].field) + "\" subtotal=\"" +
             functionOf(data_[k].code)->name + "\" baseField=\"0\" baseItem=\"0\"";
      if (!data_[k].number_format.empty()) {
        out +=
            " numFmtId=\"" + std::to_string(styles.numberFormatId(data_[k].number_format)) + "\"";
      }
      out += "/>";
    }
    out += "</dataFields>";
  }
  out +=
      "<pivotTableStyleInfo showRowHeaders=\"1\" showColHeaders=\"1\" showRowStripes=\"0\" "
      "showColStripes=\"0\" showLastColumn=\"1\"/></pivotTableDefinition>";
  return out;
}

}  // namespace kex::report
