// One pivot table over the pivot cache: what its declarations put on the
// row, column, page and data axes, the summaries it computes from the
// cache's rows, its definition part (xl/pivotTables/pivotTableN.xml,
// ECMA-376 Part 1, 18.10.1.73) and its result written into its sheet, in
// the classic tabular layout, so that a reader that does not rebuild pivot
// tables still shows the numbers.
//
// Declarations that name a field, an item or a selection the table does
// not have are passed over, as the spreadsheet application refuses them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "report/pivot_cache.h"
#include "report/pivot_declarations.h"
#include "report/workbook_part.h"

namespace kex::report {

// The summary of the values of one data field over some rows.
struct Summary {
  std::uint64_t count = 0;    // values that are not empty
  std::uint64_t numbers = 0;  // numbers and dates among them
  double sum = 0, product = 1, min = 0, max = 0, mean = 0, m2 = 0;
  void add(const SourceCell& c);
  // The result of a summary function code; none where the application
  // shows an error (an average of nothing) or nothing.
  std::optional<double> result(int code) const;
};

// Where the result landed on the sheet (rows and columns from 1).
struct PivotPlacement {
  int top = 0;             // first row of the table (below its page fields)
  int label_row = 0;       // the row of the data label
  int first_data_row = 0;  // the data body's first cell
  int first_data_col = 0;
  int last_row = 0, last_col = 0;
  int page_top = 0;  // first row of the page fields (the top when none)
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
  std::string definitionXml(int cache_id, const PivotPlacement& placement,
                            StylesPart& styles) const;

  int rowFieldCount() const { return static_cast<int>(rows_.size()); }
  bool hasColumnField() const { return !columns_.empty(); }
  // Sheet columns of the fields declared hidden (after render).
  const std::vector<int>& hiddenColumns() const { return hidden_columns_; }
  const PivotDeclaration& declaration() const { return declaration_; }

 private:
  struct AxisField {
    int field = 0;
    bool subtotals = false;
    bool page_break = false;
    bool descending = false;
  };
  struct DataField {
    int field = 0;
    int code = kSum;
    std::string caption;
    std::string number_format;
  };
  struct Entry {
    enum class Type { kItem, kSubtotal, kGrand, kBlank } type;
    int level = 0;                     // subtotal or blank: the field's level
    std::vector<std::uint32_t> items;  // items (cache numbers) of the levels it covers
    int repeat = 0;                    // leading levels shared with the entry before
    bool break_after = false;
  };

  void declare(const FieldDeclaration& f);
  void applyFormatting();
  int fieldOf(const std::string& name) const;
  void placeOnAxis(std::vector<AxisField>& axis, int field);
  std::vector<Entry> buildAxis(const std::vector<AxisField>& axis,
                               const std::unordered_set<std::string>& leaves, bool grand,
                               bool row_axis) const;
  int lengthOf(const Entry& e, int fields) const;
  const Summary* summary(const Entry& row, const Entry& column) const;
  std::string itemText(int field, std::uint32_t item) const;
  bool hiddenItem(int field, std::uint32_t item);
  void writeLabel(Workbook& book, WorksheetPart& sheet, int row, int column, int field,
                  std::uint32_t item);
  std::string fieldCaption(int field) const;
  std::string dataCaption(std::size_t k) const;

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
  // Summaries by key: row level count, row items, column level count, column items.
  std::unordered_map<std::string, std::vector<Summary>> summaries_;
  std::unordered_set<std::string> row_leaves_, column_leaves_;
  std::vector<std::vector<std::uint32_t>> rank_;  // by field: item -> place in its order
  std::vector<Entry> row_entries_, column_entries_;
  std::vector<int> hidden_columns_;
  bool row_grand_ = true, column_grand_ = true;
};

}  // namespace kex::report
