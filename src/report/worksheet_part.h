// One worksheet part (xl/worksheets/sheetN.xml, ECMA-376 Part 1, 18.3).
//
// Rows are written in ascending order, each row's cells in ascending
// column order. A caller either streams a row (beginRow, the cells,
// endRow), which goes straight to the part's spool file, or puts single
// cells anywhere ahead of the rows already written (put*), which wait in
// memory until a later row is streamed or the sheet is finished: the
// layout above and below a table is put, the table itself streamed.
//
// What depends on all rows (column widths fitted to a range, the
// dimension) is written as the part's head when finish() runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/column_width.h"
#include "report/part_stream.h"
#include "report/shared_strings.h"
#include "report/styles_part.h"

namespace kex::report {

// The result a formula cell keeps for readers that do not recalculate: a
// number, an error value such as "#DIV/0!" (cell type "e"), or none (such a
// reader shows nothing until the workbook is recalculated).
struct FormulaResult {
  enum class Kind : std::uint8_t { kNone, kNumber, kError };
  Kind kind = Kind::kNone;
  double number = 0;
  std::string error;
  static FormulaResult ofNumber(double n) { return {Kind::kNumber, n, {}}; }
  static FormulaResult ofError(std::string e) { return {Kind::kError, 0, std::move(e)}; }
};

struct CellRange {
  int first_row = 0, first_column = 0, last_row = 0, last_column = 0;
  bool valid() const { return first_row > 0 && first_column > 0; }
};

class WorksheetPart {
 public:
  WorksheetPart(std::filesystem::path spool, SharedStrings& strings, StylesPart& styles);

  // --- streamed rows ------------------------------------------------------
  // Opens a row; the rows put before it are written first. A row at or
  // above the last one written is a fault of the caller (std::logic_error).
  void beginRow(int row);
  void number(int column, double value, int style);
  void text(int column, std::string_view latin1, int style);
  void blank(int column, int style);
  void boolean(int column, bool value, int style);
  // A formula in A1 notation without "=", with its result.
  void formula(int column, std::string_view a1_formula, const FormulaResult& result, int style);
  void endRow();

  // --- cells put anywhere below the rows written ---------------------------
  void putNumber(int row, int column, double value, int style);
  void putText(int row, int column, std::string_view latin1, int style);
  void putBlank(int row, int column, int style);
  void putFormula(int row, int column, std::string a1_formula, FormulaResult result, int style);

  // --- sheet properties (before finish) -----------------------------------
  // The columns of this range get widths fitted to its cells (cells written
  // after this call are measured).
  void fitColumns(const CellRange& range);
  void setColumnWidth(int column, double width);
  void hideColumn(int column);
  // Frozen panes: rows above `row` and columns left of `column` stay in
  // view; the cell at (row, column) is selected.
  void freezePanes(int row, int column);
  void selectCell(int row, int column);
  void setAutoFilter(const CellRange& range);
  // Rows first..last (inclusive) form one outline group of level 1.
  void groupRows(int first, int last);
  // A manual page break below the row.
  void addRowBreak(int row);
  void setTabSelected(bool selected) { tab_selected_ = selected; }
  // The relationship id of the pivot table on this sheet ("" for none) is
  // the workbook's business; the part only needs the pane and cells.

  // Writes what is still waiting and the head; the part is then complete
  // (a second call does nothing).
  void finish();
  bool finished() const { return finished_; }
  PartStream& stream() { return out_; }
  // The highest row written (0 for none).
  int lastRow() const { return last_row_; }

 private:
  struct PendingCell {
    enum class Kind : std::uint8_t { kNumber, kText, kBlank, kFormula } kind;
    int style;
    double number;
    std::uint32_t text;  // shared string index
    std::string formula;
    FormulaResult result;
  };
  void cellStart(int column, int style);
  void measure(int column, std::size_t chars, int style);
  void measureText(int column, std::string_view text, int style);
  void measureNumber(int column, double value, int style);
  void flushPendingBelow(int row);
  void writeGroupRowsBelow(int row);
  void writePending(int row, const std::map<int, PendingCell>& cells);
  void writeHead();
  const ShownNumber& shownNumber(int style);

  PartStream out_;
  SharedStrings& strings_;
  StylesPart& styles_;
  std::map<int, std::map<int, PendingCell>> pending_;
  int last_row_ = 0;
  int open_row_ = 0;
  int last_column_in_row_ = 0;
  int max_column_ = 0;
  int min_row_ = 0;
  // Fitting.
  CellRange fit_{};
  std::vector<double> fitted_;  // by column - fit_.first_column: widest shown width
  std::map<int, double> widths_;
  std::vector<int> hidden_columns_;
  std::vector<ShownNumber> shown_by_style_;
  std::vector<std::uint8_t> shown_known_;
  // View and print.
  int freeze_row_ = 0, freeze_column_ = 0;
  int select_row_ = 0, select_column_ = 0;
  bool tab_selected_ = false;
  bool finished_ = false;
  CellRange auto_filter_{};
  std::vector<std::pair<int, int>> groups_;
  std::vector<int> row_breaks_;
};

}  // namespace kex::report
