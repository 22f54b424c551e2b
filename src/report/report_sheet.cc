/*
 * Lays the work table out on one worksheet, from the header texts down to the footer, and reports
 * in a ReportLayout where each part went. buildReportSheet first works out the row numbers and
 * puts the single cells around the table, then streams the headings and data row by row. With
 * totals the source is read twice, once by totalsOf for the results and once for the data rows.
 * Styles are registered in the workbook, and cells refer to them by id.
 */
#include "report/report_sheet.h"

#include "base/latin1.h"
#include "report/cell_reference.h"
#include "report/column_totals.h"

namespace kex::report {

namespace {

// A layout text counts when it holds more than blanks.
bool given(const std::string& s) { return !trim(s).empty(); }

CellStyle textStyle(double size, bool bold) {
  CellStyle s;
  s.font.size = size;
  s.font.bold = bold;
  return s;
}

// White bold text of size 10 on a black fill: the headings and totals.
CellStyle blackStyle() {
  CellStyle s;
  s.font.bold = true;
  s.font.color = kWhite;
  s.filled = true;
  s.fill_color = kBlack;
  return s;
}

std::string dateFormat(SourceCell::Kind k) {
  return k == SourceCell::Kind::kDateTime ? "dd/mm/yyyy hh:mm:ss" : "dd/mm/yyyy";
}

// The styles of a column's data cells, found once per column and kind.
class DataStyles {
 public:
  // Keeps references, so the workbook and the column must outlive this object.
  DataStyles(Workbook& book, const SourceColumn& c) : book_(book), column_(c) {}
  int of(const SourceCell& cell, bool last_row) {
    // Each kind has two slots, the odd one for numeric cells: kind 2 and numeric gives 2 * 2 + 1 =
    // 5. With 12 slots the kinds must stay within 0 to 5, so a seventh kind needs longer arrays.
    const int slot = static_cast<int>(cell.kind) * 2 + (cell.numeric ? 1 : 0);
    int& id = (last_row ? last_ : plain_)[static_cast<std::size_t>(slot)];
    // A negative id marks a style not yet registered; later cells of the same slot reuse the id
    // stored here.
    if (id < 0) {
      CellStyle s;
      s.align = cell.numeric ? HorizontalAlign::kRight : HorizontalAlign::kLeft;
      if (cell.kind == SourceCell::Kind::kNumber) s.number_format = column_.number_format;
      if (cell.kind == SourceCell::Kind::kDate || cell.kind == SourceCell::Kind::kDateTime) {
        s.number_format = dateFormat(cell.kind);
      }
      // The medium line closes the table at its foot, which is why the last row has an array of
      // its own.
      if (last_row) s.border.bottom = BorderWeight::kMedium;
      id = book_.style(s);
    }
    return id;
  }

 private:
  Workbook& book_;
  const SourceColumn& column_;
  int plain_[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int last_[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Writes into the row opened by beginRow. An empty cell is still written, as a styled blank, so
// the line under the last row has no gap. Dates go out as plain numbers, and only the number
// format of their style makes them read as dates.
void writeCell(WorksheetPart& sheet, int column, const SourceCell& c, int style) {
  switch (c.kind) {
    case SourceCell::Kind::kEmpty:
      sheet.blank(column, style);
      break;
    case SourceCell::Kind::kText:
      sheet.text(column, c.text, style);
      break;
    case SourceCell::Kind::kNumber:
    case SourceCell::Kind::kDate:
    case SourceCell::Kind::kDateTime:
      sheet.number(column, c.number, style);
      break;
    case SourceCell::Kind::kLogical:
      sheet.boolean(column, c.logical, style);
      break;
  }
}

// A cell put by the layout; the application refuses cells outside the
// sheet, and so the step is passed over.
void putText(WorksheetPart& sheet, int row, int column, std::string_view text, int style) {
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) return;
  sheet.putText(row, column, text, style);
}

// The totals of the first `shown_rows` rows in the table's order, over the
// cells as the data rows write them, one per shown column.
std::vector<ColumnTotal> totalsOf(const ReportSource& source, int shown_columns, int shown_rows) {
  std::vector<ColumnTotal> totals(static_cast<std::size_t>(shown_columns));
  std::vector<SourceCell> cells;
  int row = 0;
  source.forEachRow([&](std::size_t table_row) {
    // Rows cut off at the end of the sheet must not count, or the results would differ from what
    // the formula's range gives.
    if (++row > shown_rows) return;
    source.cells(table_row, cells);
    for (int c = 0; c < shown_columns; ++c) {
      totals[static_cast<std::size_t>(c)].add(cells[static_cast<std::size_t>(c)]);
    }
  });
  return totals;
}

}  // namespace

// Splits at CR, LF or CR LF and trims each line. Empty lines are kept because the caller gives
// each line a row. An empty text yields one empty line, and a, CR, LF, b, CR yields a, b and an
// empty line.
std::vector<std::string> commentLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // One step past the last character, so that the end of the text closes the last line as a break
  // would.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(trim(text.substr(start, i - start)));
    // CR LF is a single break; without this step it would add an empty line.
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return lines;
}

// Column 3 with rows 5 to 20 covers the cells C5 to C20. SUBTOTAL leaves out rows hidden by a
// filter, so the total follows the sheet's autofilter.
std::string totalsFormula(char aggregate, int column, int first_row, int last_row) {
  return "SUBTOTAL(" + std::to_string(subtotalFunction(aggregate)) + "," +
         cellReference(first_row, column) + ":" + cellReference(last_row, column) + ")";
}

ReportLayout buildReportSheet(Workbook& book, const ReportSource& source,
                              const worktable::Descriptions* d, std::string_view sheet_name) {
  // Stands in for a null pointer, so that d can be read without a check from here on.
  static const worktable::Descriptions kNone;
  if (!d) d = &kNone;
  ReportLayout layout;
  layout.sheet_id = book.addSheet(0);
  WorksheetPart& sheet = book.sheet(layout.sheet_id);
  const auto& columns = source.columns();
  layout.columns = static_cast<int>(columns.size());

  // The last row taken so far. An increment before a text takes its row, and one after it leaves a
  // blank row: with micab and mitit both given they land on rows 1 and 3.
  int r = 0;
  if (given(d->micab)) {
    putText(sheet, ++r, 1, d->micab, book.style(textStyle(10, false)));
    ++r;
  }
  if (given(d->mitit)) {
    putText(sheet, ++r, 1, d->mitit, book.style(textStyle(11, true)));
    ++r;
  }
  if (given(d->mitxt)) {
    ++r;
    const int style = book.style(textStyle(9, false));
    for (const std::string& line : commentLines(d->mitxt)) {
      if (!line.empty()) putText(sheet, r, 1, line, style);
      ++r;
    }
  }
  if (given(d->mitxtcell)) {
    // This text has a position of its own, and r only follows it downwards, so the table starts
    // below it. With r at 3 and two lines from row 6, r ends at 7 and the headings, without totals
    // above them, go to row 8.
    int k = d->mirow;
    const int style = book.style(textStyle(9, true));
    for (const std::string& line : commentLines(d->mitxtcell)) {
      if (k > r) r = k;
      if (!line.empty()) putText(sheet, k, d->micol, line, style);
      ++k;
    }
  }
  const char totals = d->totalsPosition();
  // C puts the totals above the headings and P below the data, each time with a blank row after
  // them; another letter assigns no totals row.
  if (totals == 'C') {
    layout.totals_row = ++r;
    ++r;
  }

  // Headings.
  layout.heading_row = ++r;
  CellStyle heading = blackStyle();
  heading.border.top = BorderWeight::kMedium;
  heading.border.bottom = BorderWeight::kThin;
  const int heading_style = book.style(heading);
  const std::size_t rows = source.rowCount();
  layout.first_data_row = layout.heading_row + 1;
  // Added as long long, since the sum may not fit an int before it is cut to the sheet. Headings
  // on row 5 and 10 rows of data give rows 6 to 15; with no data the last row is the heading row
  // itself.
  const long long last = static_cast<long long>(layout.heading_row) + static_cast<long long>(rows);
  // Rows past the end of the sheet are refused by the application.
  layout.last_data_row = static_cast<int>(std::min<long long>(last, kMaxRows));
  const int shown_columns = std::min(layout.columns, kMaxColumns);
  if (rows > 0) {
    sheet.fitColumns({layout.heading_row, 1, layout.last_data_row, shown_columns});
  }
  // Jumps over the rows the data will take, so the cells below can be placed before the data is
  // written. With data to row 15, totals go to row 16 and the footer to 18, or to 16 without
  // totals.
  r = layout.last_data_row;

  if (totals == 'P') {
    layout.totals_row = ++r;
    ++r;
  }
  if (given(d->mipie)) {
    layout.footer_row = ++r;
    putText(sheet, r, 1, d->mipie, book.style(textStyle(10, false)));
  }

  // Totals: not in value-pair mode, and only over rows. The rows below the
  // table are put before the table is streamed, and so their results come
  // from a pass of their own over the rows.
  if (layout.totals_row > 0 && layout.totals_row <= kMaxRows && !source.valuePair() && rows > 0) {
    const std::vector<ColumnTotal> results =
        totalsOf(source, shown_columns, layout.last_data_row - layout.heading_row);
    for (int c = 0; c < shown_columns; ++c) {
      const SourceColumn& col = columns[static_cast<std::size_t>(c)];
      CellStyle s = blackStyle();
      s.align = col.numeric ? HorizontalAlign::kRight : HorizontalAlign::kLeft;
      if (col.numeric) s.number_format = col.number_format;
      const int style = book.style(s);
      // The formula is stored together with its computed result. A column without an aggregate
      // gets a styled blank, so the black bar runs unbroken across the table.
      if (col.aggregate != 0) {
        sheet.putFormula(
            layout.totals_row, c + 1,
            totalsFormula(col.aggregate, c + 1, layout.first_data_row, layout.last_data_row),
            results[static_cast<std::size_t>(c)].result(col.aggregate), style);
      } else {
        sheet.putBlank(layout.totals_row, c + 1, style);
      }
    }
  }

  if (layout.heading_row <= kMaxRows) {
    sheet.beginRow(layout.heading_row);
    for (int c = 0; c < shown_columns; ++c) {
      sheet.text(c + 1, columns[static_cast<std::size_t>(c)].heading, heading_style);
    }
    sheet.endRow();
  }

  // Data.
  std::vector<DataStyles> styles;
  styles.reserve(columns.size());
  for (const SourceColumn& c : columns) styles.emplace_back(book, c);
  std::vector<SourceCell> cells;
  int row = layout.heading_row;
  source.forEachRow([&](std::size_t table_row) {
    if (++row > kMaxRows) return;
    // When rows are cut at the end of the sheet, last_data_row is the last one that fits, so the
    // closing line is still drawn.
    const bool last_row = row == layout.last_data_row;
    source.cells(table_row, cells);
    sheet.beginRow(row);
    for (int c = 0; c < shown_columns; ++c) {
      const SourceCell& cell = cells[static_cast<std::size_t>(c)];
      writeCell(sheet, c + 1, cell, styles[static_cast<std::size_t>(c)].of(cell, last_row));
    }
    sheet.endRow();
  });

  // Frozen panes: the headings and the columns up to the first one whose
  // freeze flag is set stay in view.
  int f = 1;
  // f is the first column that scrolls. A flag at index 2, which is column 3, gives 4; without a
  // flag f stays 1 and only rows are frozen.
  for (int c = 0; c < layout.columns; ++c) {
    if (columns[static_cast<std::size_t>(c)].freeze) {
      f = c + 2;
      break;
    }
  }
  if (layout.heading_row < kMaxRows && f <= kMaxColumns) {
    sheet.freezePanes(layout.heading_row + 1, f);
  }

  // The range takes in the headings and the data but not the totals row, so filtering leaves the
  // totals alone.
  if (rows > 0 && layout.heading_row <= kMaxRows && shown_columns > 0) {
    layout.has_range = true;
    const std::string range =
        rangeReference(layout.heading_row, 1, layout.last_data_row, shown_columns, true);
    book.defineName("rango_tabla", layout.sheet_id, range);
    sheet.setAutoFilter({layout.heading_row, 1, layout.last_data_row, shown_columns});
    // The application keeps an autofilter's range in this hidden name.
    book.defineName("_xlnm._FilterDatabase", layout.sheet_id, range, true, true);
  }
  // A blank name leaves the sheet with the one the workbook gave it.
  if (given(std::string(sheet_name))) book.renameSheet(layout.sheet_id, sheet_name);
  book.setActiveSheet(layout.sheet_id);
  return layout;
}

}  // namespace kex::report
