// What the worksheet writers (Excel 2.x and 5.0, Lotus 1-2-3) share: the
// cell each work-table cell becomes, the number format of a column's cells,
// the sheet's size limits and the shown width of a column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/date.h"
#include "worktable/export_view.h"

namespace kex::worktable {

// A sheet cell as every worksheet format holds it.
struct SheetCell {
  enum class Kind {
    kNone,     // an empty text: no cell at all
    kText,     // `text`, without its trailing blanks
    kNumber,   // `number`
    kDate,     // `number` is the serial of a date or date-time
    kBlank,    // an empty date: a formatted empty cell
    kLogical,  // `logical`
  };
  Kind kind = Kind::kNone;
  std::string_view text;  // into the column's storage
  double number = 0;
  bool logical = false;
};

SheetCell sheetCell(const Column& c, std::size_t row);

// The number format of a column's cells in the Excel formats: the column's
// own for numbers ("General" when it has none), "dd/mm/yyyy" for dates,
// "dd/mm/yyyy hh:mm:ss" for date-times, "General" for the rest.
std::string sheetFormat(const ExportColumn& c);

// Spreadsheet serial of a date (1900 system): days since 1899-12-30.
double spreadsheetSerial(Date d);
double spreadsheetSerial(DateTime t);

// Refuses a table that a sheet format cannot address: more rows (the
// heading row included) or more columns than it has. kex::Error(kFormatLimit)
// naming the format and its limit; nothing is written.
void checkSheetLimits(const ExportView& view, std::string_view format_name,
                      std::size_t max_sheet_rows, std::size_t max_columns);

// The shown width of a column in characters (heading included), for the
// column widths of the sheet formats.
int displayWidth(const ExportColumn& c);

}  // namespace kex::worktable
