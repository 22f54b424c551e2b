#include "report/pivot_table.h"

#include <algorithm>
#include <cmath>

#include "base/latin1.h"

namespace kex::report {

namespace {

using Kind = SourceCell::Kind;
using Type = AxisEntry::Type;

// The texts the application writes into a pivot table.
constexpr const char* kAllItems = "(Todas)";
constexpr const char* kTotal = "Total";
constexpr const char* kGrandTotal = "Total general";

// "Total Norte" under a subtotal, "Total Suma de IMPORTE" under a data field's grand total.
std::string totalCaption(const std::string& item) { return std::string(kTotal) + " " + item; }

bool numeric(Kind k) { return k == Kind::kNumber || k == Kind::kDate || k == Kind::kDateTime; }

}  // namespace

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
  std::vector<int> data_columns;
  for (const DataField& d : data_) data_columns.push_back(d.field);
  summaries_ = SummaryGrid(std::move(data_columns));
}

int PivotTable::fieldOf(const std::string& name) const {
  const std::string_view n = trim(name);
  for (std::size_t i = 0; i < columns_source_.size(); ++i) {
    // The first matching heading wins when two columns share one. Blanks are trimmed from the
    // declared name, not from the heading.
    if (equalsNoCase(columns_source_[i].heading, n)) return static_cast<int>(i);
  }
  return -1;
}

// A data field by its caption ("Suma de IMPORTE"); the last of that caption.
int PivotTable::dataFieldOf(const std::string& caption) const {
  int data_index = -1;
  for (std::size_t k = 0; k < data_.size(); ++k) {
    if (equalsNoCase(dataCaption(k), trim(caption))) data_index = static_cast<int>(k);
  }
  return data_index;
}

void PivotTable::placeOnAxis(std::vector<AxisField>& axis, int field) {
  // A field is on one axis at a time: a new orientation moves it.
  for (auto* a : {&rows_, &columns_, &pages_}) {
    // The target axis is cleared of the field too, so declaring it again puts it last: rows A, B
    // with A declared once more become B, A.
    a->erase(
        std::remove_if(a->begin(), a->end(), [&](const AxisField& x) { return x.field == field; }),
        a->end());
  }
  AxisField a;
  // The entry starts afresh without the flags of an earlier place; declare() sets the new ones on
  // back() straight after the call.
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
      if (f.value.isNumber() && summaryFunction(code)) d.code = code;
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
  return std::string(summaryFunction(d.code)->caption_prefix) + columns_source_[d.field].heading;
}

std::string PivotTable::fieldCaption(int field) const {
  auto it = captions_.find(field);
  return it != captions_.end() ? it->second : columns_source_[field].heading;
}

const std::string* PivotTable::declaredCaption(int field) const {
  auto it = captions_.find(field);
  return it != captions_.end() ? &it->second : nullptr;
}

const std::string* PivotTable::itemCaption(int field, const std::string& upper_label) const {
  auto captions = item_captions_.find(field);
  if (captions == item_captions_.end()) return nullptr;
  auto c = captions->second.find(upper_label);
  return c != captions->second.end() ? &c->second : nullptr;
}

bool PivotTable::itemDeclaredHidden(int field, const std::string& upper_label) const {
  auto hidden = hidden_items_.find(field);
  return hidden != hidden_items_.end() && hidden->second.count(upper_label) > 0;
}

void PivotTable::applyFormatting() {
  for (const FieldDeclaration& f : formatting_) {
    const bool whole_data = equalsNoCase(trim(f.field), "data");
    // A data field by its caption, else a source field.
    const int data_index = dataFieldOf(f.field);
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
      case kNumberFormatKind:
        applyNumberFormat(f, field, data_index, whole_data);
        break;
      default:  // alignment: the field is selected, nothing is applied
        break;
    }
  }
  // An item caption or hidden item only for items that exist: checked as
  // the items are seen (itemText, hiddenItem).
}

// "data" formats every data field; a data field's caption that one; a
// source field its data fields and its labels, as the scope says.
void PivotTable::applyNumberFormat(const FieldDeclaration& f, int field, int data_index,
                                   bool whole_data) {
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
}

void PivotTable::bind(const std::vector<CacheField>& fields) {
  // The pointer sees items as the cache adds them during its pass. The formatting has to be in
  // place before the first row, since add() already asks for hidden items.
  fields_ = &fields;
  applyFormatting();
}

void PivotTable::markListed(std::vector<bool>& listed) const {
  for (const auto* axis : {&rows_, &columns_, &pages_}) {
    // Marks are only set, not cleared, so several tables can share the vector. It must have an
    // entry for each source column.
    for (const AxisField& a : *axis) listed[static_cast<std::size_t>(a.field)] = true;
  }
}

bool PivotTable::hiddenItem(int field, std::uint32_t item) {
  auto names = hidden_items_.find(field);
  // Fields without hidden items leave here, before any label is built.
  if (names == hidden_items_.end()) return false;
  std::vector<std::int8_t>& state = hidden_state_[field];
  // The state of an item is -1 until it is first asked for, then 0 for shown or 1 for hidden, so
  // its label is built and compared only once. The vector grows because new items turn up while
  // rows arrive.
  if (item >= state.size()) state.resize(item + 1, -1);
  if (state[item] < 0) {
    const std::string label = upper((*fields_)[field].items[item].label());
    state[item] = names->second.count(label) ? 1 : 0;
  }
  return state[item] == 1;
}

// Hidden items leave the table and its totals.
bool PivotTable::rowHidden(const std::vector<std::uint32_t>& items) {
  for (const auto* axis : {&rows_, &columns_, &pages_}) {
    for (const AxisField& a : *axis) {
      if (hiddenItem(a.field, items[static_cast<std::size_t>(a.field)])) return true;
    }
  }
  return false;
}

void PivotTable::itemsOn(const std::vector<AxisField>& axis,
                         const std::vector<std::uint32_t>& items, std::vector<std::uint32_t>& out) {
  out.clear();
  for (const AxisField& a : axis) out.push_back(items[static_cast<std::size_t>(a.field)]);
}

void PivotTable::add(const std::vector<SourceCell>& cells,
                     const std::vector<std::uint32_t>& items) {
  if (rowHidden(items)) return;
  itemsOn(rows_, items, row_items_);
  itemsOn(columns_, items, column_items_);
  summaries_.add(row_items_, column_items_, cells);
}

void PivotTable::arrange() {
  rank_ = rankItems(*fields_);
  row_entries_ =
      layOutAxis(rows_, summaries_.rowLeaves(), rank_, {column_grand_, true, &blank_lines_});
  column_entries_ = layOutAxis(columns_, summaries_.columnLeaves(), rank_,
                               {row_grand_ && !columns_.empty(), false, nullptr});
}

std::string PivotTable::itemText(int field, std::uint32_t item) const {
  const CacheItem& i = (*fields_)[static_cast<std::size_t>(field)].items[item];
  const std::string label = i.label();
  const std::string* caption = itemCaption(field, upper(label));
  return caption ? *caption : label;
}

// --- the result in the sheet ------------------------------------------------

// What the parts of the rendering share: the sheet, where the table goes,
// its shape and its styles.
struct PivotTable::Cells {
  Cells(const PivotTable& t, Workbook& b, WorksheetPart& s)
      : book(b),
        sheet(s),
        R(static_cast<int>(t.rows_.size())),
        C(static_cast<int>(t.columns_.size())),
        D(static_cast<int>(t.data_.size())),
        per(std::max(D, 1)),
        HC(C + (D >= 2 ? 1 : 0)),
        L(std::max(R, 1)),
        text(book.style(CellStyle{})) {}

  // With a column field the label row shows white text without a fill; the
  // row two above the data (the column items) is left-aligned.
  void addHeaderStyles() {
    CellStyle white;
    white.font.color = kWhite;
    label_style = C > 0 ? book.style(white) : text;
    CellStyle left;
    left.align = HorizontalAlign::kLeft;
    left_style = book.style(left);
  }

  int styleAt(int row, int column) const {
    if (row == p.label_row) return label_style;
    if (p.first_data_row > p.label_row + 1 && row == p.first_data_row - 2 &&
        column >= p.first_data_col) {
      return left_style;
    }
    return text;
  }

  Workbook& book;
  WorksheetPart& sheet;
  PivotPlacement p;
  // Row fields, column fields, data fields, values per column entry, rows of
  // column labels (the column fields' items and, with two data fields or
  // more, their captions), label columns.
  const int R, C, D, per, HC, L;
  const int text;  // plain text
  int label_style = 0, left_style = 0;
};

PivotPlacement PivotTable::render(Workbook& book, WorksheetPart& sheet, int top) {
  Cells c(*this, book, sheet);
  c.p = placement(c, top, writePageFields(c, top));
  c.addHeaderStyles();
  writeHeader(c);
  writeColumnLabels(c);
  writeBody(c);
  findHiddenColumns(c);
  return c.p;
}

// Page fields above the table, each showing all its items; returns the
// table's first row.
int PivotTable::writePageFields(Cells& c, int top) {
  int r = top;
  for (const AxisField& a : pages_) {
    c.sheet.putText(r, 1, fieldCaption(a.field), c.text);
    c.sheet.putText(r, 2, kAllItems, c.text);
    ++r;
  }
  if (!pages_.empty()) ++r;
  return r;
}

PivotPlacement PivotTable::placement(const Cells& c, int page_top, int top) const {
  const int H = c.HC > 0 ? 1 + c.HC : 1;  // rows above the data
  PivotPlacement p;
  p.page_top = page_top;
  p.top = top;
  p.label_row = p.top;
  p.first_data_row = p.top + H;
  p.first_data_col = c.L + 1;
  const int value_columns = static_cast<int>(column_entries_.size()) * c.per;
  p.last_col = c.L + std::max(value_columns, 1);
  p.last_row = p.first_data_row + static_cast<int>(row_entries_.size()) - 1;
  if (row_entries_.empty()) p.last_row = p.first_data_row;
  return p;
}

// The data label, the column fields' buttons and the row fields' buttons.
void PivotTable::writeHeader(Cells& c) {
  const int top = c.p.top;
  if (c.HC > 0) {
    if (c.D == 1) c.sheet.putText(top, 1, dataCaption(0), c.label_style);
    for (int j = 0; j < c.C; ++j) {
      c.sheet.putText(top, c.L + 1 + j, fieldCaption(columns_[j].field), c.label_style);
    }
    if (c.D >= 2) c.sheet.putText(top, c.L + 1 + c.C, kDataCaption, c.label_style);
    for (int i = 0; i < c.R; ++i) {
      c.sheet.putText(top + c.HC, 1 + i, fieldCaption(rows_[i].field),
                      c.styleAt(top + c.HC, 1 + i));
    }
  } else {
    for (int i = 0; i < c.R; ++i) {
      c.sheet.putText(top, 1 + i, fieldCaption(rows_[i].field), c.text);
    }
    if (c.D == 1) c.sheet.putText(top, c.L + 1, dataCaption(0), c.text);
  }
}

// The column items above the data, one column per data field of each entry.
void PivotTable::writeColumnLabels(Cells& c) {
  if (c.HC == 0) return;
  int column = c.L + 1;
  const AxisEntry* previous = nullptr;
  for (const AxisEntry& e : column_entries_) {
    for (int k = 0; k < c.per; ++k, ++column) writeColumnLabel(c, e, previous, column, k);
    previous = &e;
  }
}

// The labels of column `column`, the k-th data field's of entry e: the
// entry's items (those it does not share with an item before it), its
// subtotal or grand total, and with two data fields or more their captions.
void PivotTable::writeColumnLabel(Cells& c, const AxisEntry& e, const AxisEntry* previous,
                                  int column, int k) {
  const int items_row = c.p.top + 1;
  if (k == 0) {
    if (e.type == Type::kItem) {
      const bool after_item = previous && previous->type == Type::kItem;
      for (int j = after_item ? e.repeat : 0; j < c.C; ++j) {
        writeLabel(c, items_row + j, column, columns_[j].field, e.items[j]);
      }
    } else if (e.type == Type::kSubtotal) {
      const int row = items_row + e.level;
      c.sheet.putText(row, column,
                      totalCaption(itemText(columns_[e.level].field, e.items[e.level])),
                      c.styleAt(row, column));
    } else if (e.type == Type::kGrand && c.D < 2) {
      c.sheet.putText(items_row, column, kGrandTotal, c.styleAt(items_row, column));
    }
  }
  if (c.D >= 2) {
    const std::string caption = dataCaption(static_cast<std::size_t>(k));
    if (e.type == Type::kGrand) {
      c.sheet.putText(items_row, column, totalCaption(caption), c.styleAt(items_row, column));
    } else {
      const int row = items_row + c.C;
      c.sheet.putText(row, column, caption, c.styleAt(row, column));
    }
  }
}

// Right-aligned, in each data field's number format.
std::vector<int> PivotTable::valueStyles(Workbook& book) const {
  std::vector<int> styles;
  for (std::size_t k = 0; k < std::max<std::size_t>(data_.size(), 1); ++k) {
    CellStyle s;
    s.align = HorizontalAlign::kRight;
    if (k < data_.size()) s.number_format = data_[k].number_format;
    styles.push_back(book.style(s));
  }
  return styles;
}

// A line per row entry: its labels, its values, a page break after it.
void PivotTable::writeBody(Cells& c) {
  const std::vector<int> styles = valueStyles(c.book);
  int row = c.p.first_data_row;
  for (const AxisEntry& e : row_entries_) {
    writeRowLabels(c, e, row);
    if (e.type != Type::kBlank) writeRowValues(c, e, row, styles);
    if (e.break_after) c.sheet.addRowBreak(row);
    ++row;
  }
}

void PivotTable::writeRowLabels(Cells& c, const AxisEntry& e, int row) {
  switch (e.type) {
    case Type::kItem:
      if (c.R == 0) c.sheet.putText(row, 1, kTotal, c.text);
      for (int l = e.repeat; l < c.R; ++l) writeLabel(c, row, 1 + l, rows_[l].field, e.items[l]);
      break;
    case Type::kSubtotal:
      c.sheet.putText(row, 1 + e.level,
                      totalCaption(itemText(rows_[e.level].field, e.items[e.level])), c.text);
      break;
    case Type::kGrand:
      c.sheet.putText(row, 1, kGrandTotal, c.text);
      break;
    case Type::kBlank:
      break;
  }
}

// The summaries of a row entry under each column entry; nothing where no
// row of the source falls, or the function shows nothing.
void PivotTable::writeRowValues(Cells& c, const AxisEntry& e, int row,
                                const std::vector<int>& styles) {
  int column = c.L + 1;
  for (const AxisEntry& ce : column_entries_) {
    const Summary* s = summaries_.find(e.items, e.levels(c.R), ce.items, ce.levels(c.C));
    for (int k = 0; k < c.per; ++k, ++column) {
      if (!s || k >= c.D) continue;
      const auto v = s[k].result(data_[static_cast<std::size_t>(k)].code);
      if (v) c.sheet.putNumber(row, column, *v, styles[static_cast<std::size_t>(k)]);
    }
  }
}

// Hidden fields: the sheet columns of their labels or their data.
void PivotTable::findHiddenColumns(const Cells& c) {
  hidden_columns_.clear();
  for (int f : hidden_fields_) {
    for (int l = 0; l < c.R; ++l) {
      if (rows_[l].field == f) hidden_columns_.push_back(1 + l);
    }
    for (int k = 0; k < c.D; ++k) {
      if (data_[static_cast<std::size_t>(k)].field != f) continue;
      for (std::size_t e = 0; e < column_entries_.size(); ++e) {
        hidden_columns_.push_back(c.L + 1 + static_cast<int>(e) * c.per + k);
      }
    }
  }
}

// An item's label: a number or date in the field's label format (or its
// column's, or the date formats) unless a caption replaces it, else text.
void PivotTable::writeLabel(Cells& c, int row, int column, int field, std::uint32_t item) {
  const CacheItem& i = (*fields_)[static_cast<std::size_t>(field)].items[item];
  CellStyle s;
  s.align = HorizontalAlign::kLeft;
  const bool captioned = itemCaption(field, upper(i.label())) != nullptr;
  if (!captioned && numeric(i.kind)) {
    auto format = label_formats_.find(field);
    s.number_format = format != label_formats_.end() ? format->second
                      : i.kind == Kind::kNumber      ? columns_source_[field].number_format
                      : i.kind == Kind::kDate        ? "dd/mm/yyyy"
                                                     : "dd/mm/yyyy hh:mm:ss";
    c.sheet.putNumber(row, column, i.number, c.book.style(s));
    return;
  }
  c.sheet.putText(row, column, itemText(field, item), c.book.style(s));
}

}  // namespace kex::report
