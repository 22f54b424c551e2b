/*
 * Writes a worksheet's XML as a stream: rows go to out_ as they come, in ascending order, with
 * cells ascending within a row. Cells for rows further down can be put beforehand; they wait in
 * pending_ until beginRow() or finish() reaches their row. While cells are written, their widths
 * and the extent of the sheet are gathered, so writeHead() runs last, although its text precedes
 * the rows. Groups and the range of fitted columns must therefore be set before the rows they
 * concern, while panes, filter and breaks may be set up to finish().
 */
#include "report/worksheet_part.h"

#include <algorithm>
#include <stdexcept>

#include "report/cell_reference.h"
#include "report/package_writer.h"

namespace kex::report {

WorksheetPart::WorksheetPart(std::filesystem::path spool, SharedStrings& strings,
                             StylesPart& styles)
    : out_(std::move(spool)), strings_(strings), styles_(styles) {}

// Keeps the parsed number format per style index, so that it is worked out once per style and not
// once per cell. Styles may be added while rows are written; an index past the table makes it grow
// to the present number of styles.
const ShownNumber& WorksheetPart::shownNumber(int style) {
  const auto i = static_cast<std::size_t>(style);
  if (i >= shown_by_style_.size()) {
    shown_by_style_.resize(styles_.size());
    shown_known_.resize(styles_.size(), 0);
  }
  if (!shown_known_[i]) {
    shown_by_style_[i] = ShownNumber::of(styles_.style(style).number_format);
    shown_known_[i] = 1;
  }
  return shown_by_style_[i];
}

// Widens the fitted column when the open row and the column lie inside fit_; other cells do not
// count. The width depends on the font of the style as well as on the character count.
void WorksheetPart::measure(int column, std::size_t chars, int style) {
  if (!fit_.valid() || open_row_ < fit_.first_row || open_row_ > fit_.last_row ||
      column < fit_.first_column || column > fit_.last_column) {
    return;
  }
  const FontStyle& font = styles_.style(style).font;
  double& widest = fitted_[static_cast<std::size_t>(column - fit_.first_column)];
  widest = std::max(widest, widthFor(chars, font.bold, font.size));
}

void WorksheetPart::measureText(int column, std::string_view text, int style) {
  if (!fit_.valid() || open_row_ < fit_.first_row || open_row_ > fit_.last_row ||
      column < fit_.first_column || column > fit_.last_column) {
    return;
  }
  const FontStyle& font = styles_.style(style).font;
  double& widest = fitted_[static_cast<std::size_t>(column - fit_.first_column)];
  widest = std::max(widest, textWidth(text, font.bold, font.size));
}

void WorksheetPart::measureNumber(int column, double value, int style) {
  // The range is tested here too, before measure() does, so that cells outside it do not pay for
  // working out the shown length.
  if (!fit_.valid() || open_row_ < fit_.first_row || open_row_ > fit_.last_row ||
      column < fit_.first_column || column > fit_.last_column) {
    return;
  }
  measure(column, static_cast<std::size_t>(shownLength(value, shownNumber(style))), style);
}

void WorksheetPart::writeGroupRowsBelow(int row) {
  // A grouped row without cells still carries its outline level.
  for (const auto& [first, last] : groups_) {
    // Starts after the last row written, so no row appears twice. With a group 5 to 7, row 5
    // written and row 7 about to begin, it writes row 6 alone.
    for (int r = std::max(first, last_row_ + 1); r <= last && r < row; ++r) {
      out_.raw("<row r=\"");
      out_.integer(r);
      out_.raw("\" outlineLevel=\"1\"/>");
      last_row_ = r;
      if (min_row_ == 0) min_row_ = r;
    }
  }
}

void WorksheetPart::flushPendingBelow(int row) {
  while (!pending_.empty() && pending_.begin()->first < row) {
    // The row leaves the map before it is written, because writePending() calls beginRow(), which
    // refuses a row still pending and flushes the lower ones itself. The lowest row goes first, so
    // that inner flush finds none.
    auto node = pending_.extract(pending_.begin());
    writeGroupRowsBelow(node.key());
    writePending(node.key(), node.mapped());
  }
  writeGroupRowsBelow(row);
}

// Opens a row after writing the pending and grouped rows above it. A row is either put beforehand
// or written directly, not both: one still in pending_ is refused, as is a row at or above the
// last one written.
void WorksheetPart::beginRow(int row) {
  if (open_row_ != 0) throw std::logic_error("worksheet row still open");
  flushPendingBelow(row);
  if (row <= last_row_ || row > kMaxRows || pending_.count(row)) {
    throw std::logic_error("worksheet rows out of order");
  }
  open_row_ = row;
  last_row_ = row;
  if (min_row_ == 0) min_row_ = row;
  last_column_in_row_ = 0;
  out_.raw("<row r=\"");
  out_.integer(row);
  out_.raw('"');
  for (const auto& [first, last] : groups_) {
    if (row >= first && row <= last) {
      out_.raw(" outlineLevel=\"1\"");
      // Overlapping groups do not nest; the attribute may appear once in the tag.
      break;
    }
  }
  out_.raw('>');
}

void WorksheetPart::endRow() {
  out_.raw("</row>");
  open_row_ = 0;
}

// Leaves the tag open after the reference and style, so that the caller can add the type attribute
// and close it. Columns must ascend within the row.
void WorksheetPart::cellStart(int column, int style) {
  if (open_row_ == 0 || column <= last_column_in_row_ || column > kMaxColumns) {
    throw std::logic_error("worksheet cells out of order");
  }
  last_column_in_row_ = column;
  max_column_ = std::max(max_column_, column);
  out_.raw("<c r=\"");
  char letters[4];
  int n = 0;
  // Column letters come out last first and are then written in reverse. Column 28 gives B, since
  // 27 % 26 is 1, then c becomes 1 and gives A, which reads AB.
  for (int c = column; c > 0 && n < 4; c = (c - 1) / 26) {
    letters[n++] = static_cast<char>('A' + (c - 1) % 26);
  }
  while (n > 0) out_.raw(letters[--n]);
  out_.integer(open_row_);
  out_.raw('"');
  if (style != 0) {
    out_.raw(" s=\"");
    out_.integer(style);
    out_.raw('"');
  }
}

void WorksheetPart::number(int column, double value, int style) {
  cellStart(column, style);
  out_.raw("><v>");
  out_.number(value);
  out_.raw("</v></c>");
  measureNumber(column, value, style);
}

void WorksheetPart::text(int column, std::string_view latin1, int style) {
  cellStart(column, style);
  out_.raw(" t=\"s\"><v>");
  out_.integer(strings_.add(latin1));
  out_.raw("</v></c>");
  measureText(column, latin1, style);
}

// A cell with a style and no value; it extends the sheet's dimension but not the fitted width.
void WorksheetPart::blank(int column, int style) {
  cellStart(column, style);
  out_.raw("/>");
}

void WorksheetPart::boolean(int column, bool value, int style) {
  cellStart(column, style);
  out_.raw(value ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>");
  measure(column, value ? 4 : 5, style);  // VERDADERO/FALSO vary; TRUE/FALSE
}

// Writes the formula with its stored result, which is also what the column width is measured from.
// A result of kind kNone leaves out the value, and the cell then does not widen its column.
void WorksheetPart::formula(int column, std::string_view a1_formula, const FormulaResult& result,
                            int style) {
  cellStart(column, style);
  out_.raw(result.kind == FormulaResult::Kind::kError ? " t=\"e\"><f>" : "><f>");
  out_.text(a1_formula);
  out_.raw("</f>");
  switch (result.kind) {
    case FormulaResult::Kind::kNone:
      break;
    case FormulaResult::Kind::kNumber:
      out_.raw("<v>");
      out_.number(result.number);
      out_.raw("</v>");
      measureNumber(column, result.number, style);
      break;
    case FormulaResult::Kind::kError:
      out_.raw("<v>");
      out_.text(result.error);
      out_.raw("</v>");
      measure(column, result.error.size(), style);
      break;
  }
  out_.raw("</c>");
}

// The put functions accept cells in any order of rows and columns below the last row written,
// since the maps sort them. A second put to the same cell replaces the first.
void WorksheetPart::putNumber(int row, int column, double value, int style) {
  if (row <= last_row_) throw std::logic_error("worksheet cell above the rows written");
  pending_[row][column] = {PendingCell::Kind::kNumber, style, value, 0, {}, {}};
}

void WorksheetPart::putText(int row, int column, std::string_view latin1, int style) {
  if (row <= last_row_) throw std::logic_error("worksheet cell above the rows written");
  // The text enters the shared strings now and the cell keeps its index, so the caller's
  // characters are not needed later.
  pending_[row][column] = {PendingCell::Kind::kText, style, 0, strings_.add(latin1), {}, {}};
}

void WorksheetPart::putBlank(int row, int column, int style) {
  if (row <= last_row_) throw std::logic_error("worksheet cell above the rows written");
  pending_[row][column] = {PendingCell::Kind::kBlank, style, 0, 0, {}, {}};
}

void WorksheetPart::putFormula(int row, int column, std::string a1_formula, FormulaResult result,
                               int style) {
  if (row <= last_row_) throw std::logic_error("worksheet cell above the rows written");
  pending_[row][column] = {
      PendingCell::Kind::kFormula, style, 0, 0, std::move(a1_formula), std::move(result)};
}

// Writes a waiting row through the same calls as a direct one, so it meets the same order checks
// and is measured alike. The map yields the columns ascending, as cellStart() requires.
void WorksheetPart::writePending(int row, const std::map<int, PendingCell>& cells) {
  beginRow(row);
  for (const auto& [column, c] : cells) {
    switch (c.kind) {
      case PendingCell::Kind::kNumber:
        number(column, c.number, c.style);
        break;
      case PendingCell::Kind::kText: {
        // Already counted in the shared strings when it was put.
        cellStart(column, c.style);
        out_.raw(" t=\"s\"><v>");
        out_.integer(c.text);
        out_.raw("</v></c>");
        measureText(column, strings_.at(c.text), c.style);
        break;
      }
      case PendingCell::Kind::kBlank:
        blank(column, c.style);
        break;
      case PendingCell::Kind::kFormula:
        formula(column, c.formula, c.result, c.style);
        break;
    }
  }
  endRow();
}

// Starts the measuring afresh; cells written before this call are not measured for the new range.
// A width of 0 means that nothing has been measured in that column.
void WorksheetPart::fitColumns(const CellRange& range) {
  fit_ = range;
  fitted_.assign(static_cast<std::size_t>(range.last_column - range.first_column + 1), 0.0);
}

void WorksheetPart::setColumnWidth(int column, double width) { widths_[column] = width; }
void WorksheetPart::hideColumn(int column) { hidden_columns_.push_back(column); }

// Takes the first cell that scrolls, counted from 1, and selects it too; a selectCell() afterwards
// moves the selection and leaves the panes.
void WorksheetPart::freezePanes(int row, int column) {
  freeze_row_ = row;
  freeze_column_ = column;
  selectCell(row, column);
}

void WorksheetPart::selectCell(int row, int column) {
  select_row_ = row;
  select_column_ = column;
}

void WorksheetPart::setAutoFilter(const CellRange& range) { auto_filter_ = range; }
void WorksheetPart::groupRows(int first, int last) {
  // A range that ends before it starts is dropped. The sorting lets writeGroupRowsBelow() move
  // down the sheet group by group.
  if (first <= last) groups_.emplace_back(first, last);
  std::sort(groups_.begin(), groups_.end());
}
void WorksheetPart::addRowBreak(int row) { row_breaks_.push_back(row); }

void WorksheetPart::writeHead() {
  std::string& h = out_.head();
  h.append(ooxml::kXmlDeclaration);
  h += "<worksheet xmlns=\"" + std::string(ooxml::kMain) + "\" xmlns:r=\"" +
       std::string(ooxml::kRelDoc) + "\">";
  // Tells the application that the summary row stands above its grouped rows, not below.
  if (!groups_.empty()) h += "<sheetPr><outlinePr summaryBelow=\"0\"/></sheetPr>";
  h += "<dimension ref=\"";
  if (last_row_ == 0) {
    h += "A1";
  } else {
    // The reference starts at column A whatever the first used column is; a sheet with just empty
    // grouped rows has max_column_ 0 and is given column 1.
    h += rangeReference(min_row_, 1, last_row_, std::max(1, max_column_));
  }
  h += "\"/><sheetViews><sheetView";
  if (tab_selected_) h += " tabSelected=\"1\"";
  h += " workbookViewId=\"0\">";
  std::string pane_name;
  if (freeze_row_ > 1 || freeze_column_ > 1) {
    // The splits count the frozen rows and columns. freezePanes(5, 2) gives x 1 and y 4, B5 as the
    // top left cell and bottomRight as the active pane.
    const int x = freeze_column_ - 1, y = freeze_row_ - 1;
    pane_name = x > 0 && y > 0 ? "bottomRight" : (y > 0 ? "bottomLeft" : "topRight");
    h += "<pane";
    if (x > 0) h += " xSplit=\"" + std::to_string(x) + "\"";
    if (y > 0) h += " ySplit=\"" + std::to_string(y) + "\"";
    h += " topLeftCell=\"" + cellReference(freeze_row_, freeze_column_) + "\" activePane=\"" +
         pane_name + "\" state=\"frozen\"/>";
  }
  if (select_row_ > 0) {
    const std::string cell = cellReference(select_row_, select_column_);
    h += "<selection";
    // Without the pane name the selection would apply to the top left pane, not the active one.
    if (!pane_name.empty()) h += " pane=\"" + pane_name + "\"";
    h += " activeCell=\"" + cell + "\" sqref=\"" + cell + "\"/>";
  }
  h += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"12.75\"";
  if (!groups_.empty()) h += " outlineLevelRow=\"1\"";
  h += "/>";
  std::map<int, double> widths = widths_;
  for (std::size_t i = 0; i < fitted_.size(); ++i) {
    // A measured width replaces one set by hand; a column with nothing measured keeps the width it
    // was given.
    if (fitted_[i] > 0) widths[fit_.first_column + static_cast<int>(i)] = fitted_[i];
  }
  std::map<int, bool> hidden;
  for (int c : hidden_columns_) hidden[c] = true;
  if (!widths.empty() || !hidden.empty()) {
    std::map<int, std::pair<double, bool>> cols;
    for (const auto& [c, w] : widths) cols[c] = {w, false};
    for (const auto& [c, x] : hidden) {
      auto it = cols.find(c);
      if (it == cols.end())
        cols[c] = {kDefaultColumnWidth, true};
      else
        it->second.second = true;
    }
    h += "<cols>";
    for (const auto& [c, wh] : cols) {
      char w[32];
      std::snprintf(w, sizeof w, "%.8g", wh.first);
      h += "<col min=\"" + std::to_string(c) + "\" max=\"" + std::to_string(c) + "\" width=\"" + w +
           "\"";
      if (wh.second) h += " hidden=\"1\"";
      h += " customWidth=\"1\"/>";
    }
    h += "</cols>";
  }
  h += "<sheetData>";
}

// Closes the sheet once; further calls do nothing. The parts after the rows follow the order the
// schema prescribes: filter, margins, then breaks.
void WorksheetPart::finish() {
  if (finished_) return;
  finished_ = true;
  if (open_row_ != 0) endRow();
  // A limit past the last possible row brings out all the rows still waiting. It must come before
  // writeHead(), because these rows can change the dimension and the fitted widths.
  flushPendingBelow(kMaxRows + 1);
  writeHead();
  out_.raw("</sheetData>");
  if (auto_filter_.valid()) {
    out_.raw("<autoFilter ref=\"");
    out_.raw(rangeReference(auto_filter_.first_row, auto_filter_.first_column,
                            auto_filter_.last_row, auto_filter_.last_column));
    out_.raw("\"/>");
  }
  out_.raw(
      "<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" "
      "footer=\"0.5\"/>");
  if (!row_breaks_.empty()) {
    std::sort(row_breaks_.begin(), row_breaks_.end());
    const std::string n = std::to_string(row_breaks_.size());
    out_.raw("<rowBreaks count=\"" + n + "\" manualBreakCount=\"" + n + "\">");
    for (int r : row_breaks_) {
      out_.raw("<brk id=\"" + std::to_string(r) + "\" max=\"16383\" man=\"1\"/>");
    }
    out_.raw("</rowBreaks>");
  }
  out_.raw("</worksheet>");
  out_.finish();
}

}  // namespace kex::report
