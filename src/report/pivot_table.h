// One pivot table over the pivot cache: what its declarations put on the
// row, column, page and data axes, the summaries it gathers from the
// cache's rows, the lines of its axes and its result written into its
// sheet, in the classic tabular layout, so that a reader that does not
// rebuild pivot tables still shows the numbers. Its definition part is
// written by pivot_table_part.h.
//
// Declarations that name a field, an item or a selection the table does
// not have are passed over, as the spreadsheet application refuses them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "report/pivot_axis.h"
#include "report/pivot_cache.h"
#include "report/pivot_declarations.h"
#include "report/pivot_summary.h"
#include "report/workbook_part.h"

namespace kex::report {

// The caption of the data fields' own field, on the sheet and in the part.
inline constexpr const char* kDataCaption = "Datos";

// Where the result landed on the sheet (rows and columns from 1).
struct PivotPlacement {
  int top = 0;             // first row of the table (below its page fields)
  int label_row = 0;       // the row of the data label
  int first_data_row = 0;  // the data body's first cell
  int first_data_col = 0;
  int last_row = 0, last_col = 0;
  int page_top = 0;  // first row of the page fields (the top when none)
};

// A field summarised in the data area.
struct DataField {
  int field = 0;
  int code = kSum;
  std::string caption;
  std::string number_format;
};

class PivotTable {
 public:
  PivotTable(const PivotDeclaration& declaration, const std::vector<SourceColumn>& columns);

  // Marks the source columns this table puts on an axis.
  void markListed(std::vector<bool>& listed) const;
  // The cache's fields (their items grow while the cache is built).
  void bind(const std::vector<CacheField>& fields);
  // One row of the cache.
  void add(const std::vector<SourceCell>& cells, const std::vector<std::uint32_t>& items);
  // Orders the items and lays out the rows and columns; after the last row.
  void arrange();

  // Writes the result with the table's first row (its page fields first)
  // at `top`; returns where it went.
  PivotPlacement render(Workbook& book, WorksheetPart& sheet, int top);

  int rowFieldCount() const { return static_cast<int>(rows_.size()); }
  bool hasColumnField() const { return !columns_.empty(); }
  // Sheet columns of the fields declared hidden (after render).
  const std::vector<int>& hiddenColumns() const { return hidden_columns_; }
  const PivotDeclaration& declaration() const { return declaration_; }

  // --- what the table is, for its definition part --------------------------
  const std::vector<CacheField>& cacheFields() const { return *fields_; }
  const std::vector<AxisField>& rowFields() const { return rows_; }
  const std::vector<AxisField>& columnFields() const { return columns_; }
  const std::vector<AxisField>& pageFields() const { return pages_; }
  const std::vector<DataField>& dataFields() const { return data_; }
  // The lines of the axes and the items' order (after arrange).
  const std::vector<AxisEntry>& rowEntries() const { return row_entries_; }
  const std::vector<AxisEntry>& columnEntries() const { return column_entries_; }
  const ItemRanks& itemRanks() const { return rank_; }
  // The application's row grand totals (a column at the right) and column
  // grand totals (a row at the foot).
  bool rowGrandTotals() const { return row_grand_; }
  bool columnGrandTotals() const { return column_grand_; }
  // A field's declared caption; none when it keeps its heading.
  const std::string* declaredCaption(int field) const;
  // The caption declared for an item of a field by its label; none when none is.
  const std::string* itemCaption(int field, const std::string& upper_label) const;
  bool itemDeclaredHidden(int field, const std::string& upper_label) const;
  bool blankLineAfter(int field) const { return blank_lines_.count(field) > 0; }
  std::string dataCaption(std::size_t k) const;

 private:
  void declare(const FieldDeclaration& f);
  void applyFormatting();
  void applyNumberFormat(const FieldDeclaration& f, int field, int data_index, bool whole_data);
  int fieldOf(const std::string& name) const;
  int dataFieldOf(const std::string& caption) const;
  void placeOnAxis(std::vector<AxisField>& axis, int field);
  bool hiddenItem(int field, std::uint32_t item);
  bool rowHidden(const std::vector<std::uint32_t>& items);
  static void itemsOn(const std::vector<AxisField>& axis, const std::vector<std::uint32_t>& items,
                      std::vector<std::uint32_t>& out);

  // Rendering, in the order the parts of the table are written.
  struct Cells;
  int writePageFields(Cells& c, int top);
  PivotPlacement placement(const Cells& c, int page_top, int top) const;
  void writeHeader(Cells& c);
  void writeColumnLabels(Cells& c);
  void writeColumnLabel(Cells& c, const AxisEntry& e, const AxisEntry* previous, int column, int k);
  void writeBody(Cells& c);
  void writeRowLabels(Cells& c, const AxisEntry& e, int row);
  void writeRowValues(Cells& c, const AxisEntry& e, int row, const std::vector<int>& styles);
  std::vector<int> valueStyles(Workbook& book) const;
  void findHiddenColumns(const Cells& c);
  std::string itemText(int field, std::uint32_t item) const;
  void writeLabel(Cells& c, int row, int column, int field, std::uint32_t item);
  std::string fieldCaption(int field) const;

  PivotDeclaration declaration_;
  const std::vector<SourceColumn>& columns_source_;
  const std::vector<CacheField>* fields_ = nullptr;
  std::vector<AxisField> rows_, columns_, pages_;
  std::vector<DataField> data_;
  std::map<int, std::string> captions_;                              // by field
  std::map<int, std::map<std::string, std::string>> item_captions_;  // by field, item label
  std::map<int, std::set<std::string>> hidden_items_;                // by field, item label
  std::map<int, std::vector<std::int8_t>> hidden_state_;             // by field, item: 1 hidden
  std::set<int> blank_lines_;
  std::set<int> hidden_fields_;
  std::map<int, std::string> label_formats_;  // by field
  std::vector<FieldDeclaration> formatting_;  // applied once the items are known
  SummaryGrid summaries_;
  std::vector<std::uint32_t> row_items_, column_items_;  // of the row being added
  ItemRanks rank_;                                       // by field: item -> place in its order
  std::vector<AxisEntry> row_entries_, column_entries_;
  std::vector<int> hidden_columns_;
  bool row_grand_ = true, column_grand_ = true;
};

}  // namespace kex::report
