/*
 * Decides, once for the worksheet writers, how a table cell is held in a sheet and how wide its
 * column shows. The column's kind selects which fields of the cell are filled; dates become day
 * serials, or text when they fall before the first serial. A table over the limits is refused with
 * an exception, while a label over its limit is only shortened and noted in the view.
 */
#include "worktable/sheet_cells.h"

#include <algorithm>
#include <cstdio>

#include "base/error.h"
#include "base/latin1.h"
#include "worktable/worktable_messages.h"

namespace kex::worktable {

using namespace kex::literals;

namespace {

const Date kFirstSerialDate = Date::fromCivil(1900, 1, 1);

// A date no sheet holds as a date, as the text dd/mm/yyyy.
void dateAsText(Date d, SheetCell& cell) {
  const CivilDate c = d.civil();
  const int n = std::snprintf(cell.own, sizeof cell.own, "%02d/%02d/%04d", c.day, c.month, c.year);
  // snprintf returns the length it wanted, or a negative value on failure; the clamp keeps
  // own_size within the buffer. A nonzero own_size also makes label() pick this text over the
  // column's.
  cell.own_size = static_cast<std::size_t>(std::clamp(n, 0, int{sizeof cell.own} - 1));
  cell.kind = SheetCell::Kind::kText;
}

}  // namespace

SheetCell sheetCell(const Column& c, std::size_t row) {
  SheetCell cell;
  switch (c.kind()) {
    case CellKind::kText:
    case CellKind::kMemo:
      // A text of blanks only stays kNone, the default kind.
      cell.text = trimRight(c.text(row));
      if (!cell.text.empty()) cell.kind = SheetCell::Kind::kText;
      break;
    case CellKind::kNumber:
      cell.kind = SheetCell::Kind::kNumber;
      cell.number = c.number(row);
      break;
    case CellKind::kDate:
      if (c.dateEmpty(row)) {
        cell.kind = SheetCell::Kind::kBlank;
      } else if (c.date(row) < kFirstSerialDate) {
        dateAsText(c.date(row), cell);
      } else {
        cell.kind = SheetCell::Kind::kDate;
        cell.number = spreadsheetSerial(c.date(row));
      }
      break;
    case CellKind::kDateTime:
      if (c.dateTime(row).empty()) {
        cell.kind = SheetCell::Kind::kBlank;
      } else if (c.dateTime(row).date() < kFirstSerialDate) {
        dateAsText(c.dateTime(row).date(), cell);
      } else {
        cell.kind = SheetCell::Kind::kDate;
        cell.number = spreadsheetSerial(c.dateTime(row));
      }
      break;
    case CellKind::kLogical:
      cell.kind = SheetCell::Kind::kLogical;
      cell.logical = c.logical(row);
      break;
  }
  return cell;
}

std::string sheetFormat(const ExportColumn& c) {
  switch (c.column->kind()) {
    case CellKind::kNumber:
      return c.format.empty() ? "General" : c.format;
    case CellKind::kDate:
      return "dd/mm/yyyy";
    case CellKind::kDateTime:
      return "dd/mm/yyyy hh:mm:ss";
    default:
      return "General";
  }
}

double spreadsheetSerial(Date d) {
  static const Date kEpoch = Date::fromCivil(1899, 12, 30);
  static const Date kFirstRealMarch = Date::fromCivil(1900, 3, 1);
  // 1900-01-01 is 2 days after the epoch and gets 1; 1900-02-28 is 60 days after and gets 59;
  // 1900-03-01 is 61 and stays 61, which leaves 60 unused.
  const auto days = static_cast<double>(d.daysSince(kEpoch));
  // Before March 1900 the phantom 29 February is not yet counted.
  return d < kFirstRealMarch ? days - 1 : days;
}

void toCp1252(std::string& text) {
  for (char& ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) ch = '?';
  }
}

std::string_view cutLabel(const ExportView& view, std::size_t column, std::string_view text,
                          std::size_t limit) {
  if (text.size() <= limit) return text;
  view.noteCut(column, limit);
  return text.substr(0, limit);
}

double spreadsheetSerial(DateTime t) {
  // The time is a fraction of the day: 18:00:00 is 64800 seconds and adds 0.75.
  return spreadsheetSerial(t.date()) + t.secondsOfDay() / 86400.0;
}

void checkSheetLimits(const ExportView& view, std::string_view format_name,
                      std::size_t max_sheet_rows, std::size_t max_columns) {
  // A sheet of 2048 rows thus takes 2047 table rows.
  const std::size_t max_rows = max_sheet_rows - 1;  // the first row holds the headings
  if (view.rowCount() > max_rows) {
    throw Error(ErrorKind::kFormatLimit,
                msg::tooManyRows(view.rowCount(), format_name, max_rows, max_sheet_rows));
  }
  if (view.columns().size() > max_columns) {
    throw Error(ErrorKind::kFormatLimit,
                msg::tooManyColumns(view.columns().size(), format_name, max_columns));
  }
}

int displayWidth(const ExportColumn& c) {
  int w = c.column->width();
  switch (c.column->kind()) {
    case CellKind::kDate:
      w = 10;
      break;
    case CellKind::kDateTime:
      w = 19;
      break;
    case CellKind::kMemo:
      w = 40;
      break;
    case CellKind::kNumber:
      // Room for the thousands separators, one per three characters of width: 12 becomes 16.
      if (c.format.find(',') != std::string::npos) w += w / 3;
      break;
    default:
      break;
  }
  // One character is added to the wider of cell and heading; 255 is the most that fits the single
  // byte in which the Lotus writer stores the width.
  return std::min(std::max(w, static_cast<int>(c.column->name().size())) + 1, 255);
}

}  // namespace kex::worktable
