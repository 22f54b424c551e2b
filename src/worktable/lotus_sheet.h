// The worksheet body that Lotus 1-2-3 release 1A (WKS) and release 2 (WK1)
// files share: BOF, RANGE, column widths, the cells, EOF. Cell records give
// the column before the row.
//
// The first row holds the column names as labels, then one row per
// work-table row: texts as left-aligned labels without trailing blanks,
// numbers as INTEGER (whole values of 16 bits) or NUMBER cells with a fixed
// or comma format of the column's decimals, dates as NUMBER serials with a
// date format (an empty date is a formatted BLANK), logical values as the
// numbers 1 and 0, which is how 1-2-3 holds TRUE and FALSE.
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
  // Latin-1 byte -> the file's character set.
  const std::array<std::uint8_t, 256>* charset;
};

// The file's bytes; a table beyond the limits is kex::Error(kFormatLimit).
std::string lotusBytes(const ExportView& view, const LotusRelease& release);

}  // namespace kex::worktable
