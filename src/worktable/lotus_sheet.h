// The worksheet body that Lotus 1-2-3 release 1A (WKS) and release 2 (WK1)
// files share: BOF, RANGE, column widths, the cells, EOF. Cell records give
// the column before the row.
//
// The first row holds the column names as labels, then one row per
// work-table row: texts as left-aligned labels without trailing blanks,
// numbers as INTEGER (whole values of 16 bits) or NUMBER cells with a fixed
// or comma format of the column's decimals, dates as NUMBER serials with a
// date format (an empty date is a formatted BLANK), logical values as the
// numbers 1 and 0, which is how 1-2-3 holds TRUE and FALSE. Labels hold at
// most 240 characters (the release 2 limit of a cell entry; a longer text is
// cut and the cut noted in the view).
//
// Character set: a Lotus file names none, and the readers differ: the plain
// open of LibreOffice reads IBM 437, Gnumeric IBM 850, SheetJS ISO-8859-1.
// Texts are written as the bytes that mean the same character in 437 and in
// 850, so that LibreOffice and Gnumeric both show them right (every Spanish
// letter except the capitals Á Í Ó Ú, which 437 lacks); a character without
// such a byte is written as its base letter (Á as A), else as '?'. SheetJS
// shows the bytes of 0x80 and above as other characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "worktable/export_view.h"

namespace kex::worktable {

struct LotusRelease {
  const char* format_name;     // for the row-limit error
  std::uint16_t bof_version;   // 0x0404 release 1A, 0x0406 release 2
  std::size_t max_sheet_rows;  // 2048 or 8192
  std::uint8_t date_format;    // format byte of date cells
};

// Latin-1 byte -> the byte written in a Lotus label (see above).
const std::array<std::uint8_t, 256>& lotusCharset();

// The file's bytes; a table beyond the limits is kex::Error(kFormatLimit).
std::string lotusBytes(const ExportView& view, const LotusRelease& release);

}  // namespace kex::worktable
