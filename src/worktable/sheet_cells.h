// What the worksheet writers (Excel 2.x and 5.0, Lotus 1-2-3) share: the
// cell each work-table cell becomes, the number format of a column's cells,
// the sheet's size limits and the shown width of a column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/date.h"
#include "worktable/export_view.h"

namespace kex::worktable {

// A sheet cell as every worksheet format holds it.
struct SheetCell {
  enum class Kind {
    kNone,     // an empty text: no cell at all
    kText,     // label(): a text without its trailing blanks, or the text
               // dd/mm/yyyy of a date before 1900, which no sheet holds as a date
    kNumber,   // `number`
    kDate,     // `number` is the serial of a date or date-time
    kBlank,    // an empty date: a formatted empty cell
    kLogical,  // `logical`
  };
  Kind kind = Kind::kNone;
  double number = 0;
  bool logical = false;

  std::string_view label() const { return own_size ? std::string_view(own, own_size) : text; }

  std::string_view text;  // into the column's storage
  char own[20] = {};      // a date written as text
  std::size_t own_size = 0;
};

SheetCell sheetCell(const Column& c, std::size_t row);

// The longest label each format holds, and the Windows code page of the
// Excel formats' texts (their CODEPAGE record).
inline constexpr std::size_t kBiffMaxLabel = 255;
inline constexpr std::size_t kLotusMaxLabel = 240;
inline constexpr std::uint16_t kExcelCodePage = 1252;

// Latin-1 bytes for a cp1252 file, in place: the bytes 0x80-0x9F stand for
// the Windows characters there (the suite's data comes from Windows, where
// 0x80 is the euro sign); the five bytes cp1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become '?', since readers refuse them.
void toCp1252(std::string& text);

// A label for a format: cut to `limit` characters, the cut noted in the
// view for the export's status line.
std::string_view cutLabel(const ExportView& view, std::size_t column, std::string_view text,
                          std::size_t limit);

// The number format of a column's cells in the Excel formats: the column's
// own for numbers ("General" when it has none), "dd/mm/yyyy" for dates,
// "dd/mm/yyyy hh:mm:ss" for date-times, "General" for the rest.
std::string sheetFormat(const ExportColumn& c);

// Spreadsheet serial of a date in the 1900 date system, as the spreadsheet
// applications count it: 1 is 1900-01-01 and 60 the 29 February 1900 that
// never was (1-2-3 had it and Excel kept it), so from 1900-03-01 on the
// serial is the days since 1899-12-30. Dates before 1900-01-01 have no
// serial: those cells are texts (sheetCell).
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
